/*
 * Builds the legal notice page: a read-only, frameless text view of one fixed plain-text notice in
 * which the title line is made bold and larger and three heading lines are centred. The
 * constructor fills a QTextDocument owned by the page, styles the headings by finding their
 * strings in it, and then hands the document to a QTextEdit that fills the page's layout. The
 * destructor only traces; the edit and the document go with the page as its Qt children.
 */
#include "r7ktlegal.h"

#include <QFont>
#include <QScrollBar>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include "r7zzsettings.h"
#include "r7zztrace.h"
#include "widgetstyles.h"

// Each heading must match a line of kNotice exactly. QTextDocument::find without flags ignores
// case and takes the first match from the start, so a heading's words must not appear earlier in
// the notice, or that earlier text gets styled instead. A heading that is not found is left plain.
const char* const r7ktLegalInfo::kHeadings[3] = {
    "QUORVEX SOFTWARE LICENCE AGREEMENT",
    "WHEREAS",
    "NOW THEREFORE THE PARTIES AGREE AS FOLLOWS",
};

// Plain text: setPlainText makes each line between '\n' its own block, so centring a found
// heading's block moves only that line. Blank lines ("\n\n") are empty blocks that keep the
// sections apart.
const char* const r7ktLegalInfo::kNotice =
    "WARNING: this program, its contents, its graphic layout and its design are the exclusive property of "
    "QUORVEX and are protected by copyright law and by the laws on industrial property.\n"
    "\n"
    "QUORVEX SOFTWARE LICENCE AGREEMENT\n"
    "\n"
    "QUORVEX grants the Licensee a licence to use this software under the terms and conditions set out "
    "below. Please read them carefully before the software is installed or used.\n"
    "\n"
    "DEFINITIONS\n"
    "a) \"End User\": the natural or legal person who uses the software to operate one or more QUORVEX "
    "balancing devices, whether it has obtained them from QUORVEX directly or through a Distributor.\n"
    "b) \"Distributor\": the person that QUORVEX has authorised to resell its devices, and the software "
    "delivered with them, to End Users, and to install, configure and service them on its behalf.\n"
    "\n"
    "WHEREAS\n"
    "- installing, copying or using the software in any way means that the Licensee accepts every term of "
    "this agreement;\n"
    "- a Licensee who does not accept the terms of this agreement must not use the software and must remove "
    "every copy of it from its computers;\n"
    "- this agreement grants no right other than those expressly granted in it;\n"
    "- every right in the software belongs exclusively to QUORVEX and is protected by the applicable law;\n"
    "- the software is distributed together with the QUORVEX devices it operates and is meant to be used "
    "only with them.\n"
    "\n"
    "NOW THEREFORE THE PARTIES AGREE AS FOLLOWS\n"
    "\n"
    "1. Grant of licence\n"
    "QUORVEX grants the Licensee a non-exclusive, non-transferable licence to use the software in object "
    "code only, for the purpose of operating, programming and maintaining the QUORVEX devices with which it "
    "is delivered. No source code is delivered and no right to it is granted. Title to the software and to "
    "every copy of it remains with QUORVEX.\n"
    "\n"
    "2. Duplication\n"
    "a) The software is protected by the law on copyright. b) The Licensee may make one copy of the software "
    "for backup purposes only. c) Every copy must carry the notices of the original. d) Any other copy, in "
    "whole or in part, is forbidden without the written consent of QUORVEX.\n"
    "\n"
    "3. Use\n"
    "The software may be used on one computer at a time. The Licensee shall not modify, adapt, translate, "
    "disassemble or decompile the software, nor derive other works from it, nor remove or alter the notices "
    "of ownership it carries, nor make or allow unauthorised copies of it. The Licensee shall take the care "
    "needed to keep the software from being used against these terms.\n"
    "\n"
    "4. Transfer\n"
    "The licence may be transferred to a third party only together with the device the software operates, "
    "provided that the third party accepts this agreement and the Licensee keeps no copy.\n"
    "\n"
    "5. Updates\n"
    "Updates, corrections and new versions that QUORVEX may release become part of the software and are "
    "subject to this agreement, unless they come with terms of their own. QUORVEX is under no obligation to "
    "release updates, nor to support versions of the software other than the current one.\n"
    "\n"
    "6. Software of third parties\n"
    "Parts of the software may be subject to the rights of third parties. Their use is governed by the "
    "licence terms those parties have set, which are delivered with the software.\n"
    "\n"
    "7. Termination\n"
    "This licence ends automatically, without notice, if the Licensee breaks any of its terms. The "
    "Licensee must then stop using the software and destroy every copy of it.\n"
    "\n"
    "8. Governing law and jurisdiction\n"
    "This agreement is governed by the law of the country where QUORVEX has its registered office. The "
    "courts of that place have exclusive jurisdiction over any dispute arising from it.\n"
    "\n"
    "9. Disclaimer of warranty\n"
    "The software is provided as it is. QUORVEX gives no warranty, express or implied, that the software "
    "is free of errors, that it will run without interruption, or that it is fit for a particular purpose, "
    "beyond what the law requires. The Licensee is responsible for the choice of the software for its "
    "purposes and for the results obtained with it.\n"
    "\n"
    "10. Disclaimer of liability\n"
    "To the extent the law allows, QUORVEX is not liable for any damage, direct or indirect, loss of "
    "production, loss of data or loss of profit that arises from the use of the software or from the "
    "impossibility of using it, even when QUORVEX has been told that such damage might occur. Where the law "
    "does not allow this limitation, the liability of QUORVEX is limited to the price paid for the licence.\n";

r7ktLegalInfo::r7ktLegalInfo(QWidget* parent) : r7zzLegalInfo(parent) {
  QFont font = WidgetStyles::defaultFont(QString());
  // A fixed pixel size, not passed through the rescale percent that the scroll bars use below.
  font.setPixelSize(14);

  // The document goes with the page.
  m_document = new QTextDocument(this);
  m_document->setDefaultFont(font);
  // The default font is set first, so all the text starts in the 14 px font and only the title is
  // changed afterwards.
  m_document->setPlainText(QString::fromUtf8(kNotice));

  // Index 0 is the title: it alone gets the bold 21 px font. All three headings are centred.
  for (int i = 0; i < 3; ++i) {
    QTextCursor found = m_document->find(QString::fromUtf8(kHeadings[i]), 0);
    // A null cursor means the heading string does not occur in the notice.
    if (found.isNull()) continue;
    if (i == 0) {
      QTextCharFormat title;
      QFont titleFont = font;
      titleFont.setWeight(QFont::Bold);
      titleFont.setPixelSize(21);
      title.setFont(titleFont);
      // The char format is merged only into the cursor's selection, which is the matched heading
      // text. The rest of its line keeps the default font.
      found.mergeCharFormat(title);
    }
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignCenter);
    // The block format applies to the whole line that holds the match, so the line is centred.
    found.mergeBlockFormat(centred);
  }

  // Created without a parent: setLayout below makes the page its parent through the layout.
  m_edit = new QTextEdit;
  m_edit->setFrameStyle(0);
  m_edit->setReadOnly(true);
  // The edit does not own the document, whose parent is the page, so both are deleted together
  // with the page.
  m_edit->setDocument(m_document);
  const int percent = rescalePercentGet();
  // Both scroll bars take the primary colour at the current rescale percent.
  WidgetStyles::styleScrollBar(m_edit->verticalScrollBar(), WidgetStyles::getPrimaryColor(), percent);
  WidgetStyles::styleScrollBar(m_edit->horizontalScrollBar(), WidgetStyles::getPrimaryColor(), percent);

  // Set on the page, the style sheet reaches the child edit: selected text shows white on the
  // primary colour.
  setStyleSheet(QStringLiteral("selection-color: white; selection-background-color:") +
                WidgetStyles::getPrimaryColor().name());

  auto* layout = new QVBoxLayout;
  layout->addWidget(m_edit, 0);
  // With no margins, the edit fills the whole page.
  WidgetStyles::unmarginLayout(layout, true);
  setLayout(layout);
}

r7ktLegalInfo::~r7ktLegalInfo() { R7ZZ_TRACE_DTOR("r7ktlegal.h", "~r7ktLegalInfo"); }
