#pragma once
// Small steps shared by the controller's menu slots and connection pages:
// reaching the page container and its header, opening a parameter page made
// by the product controller, replacing a page that a slot makes anew, value
// entry on the on-screen keyboard, and writing one settings key.
#include <QString>
#include <QVariant>
#include <cstdint>

class ParamViewer;
class QWidget;
class guPlainBar;
class guPlainPagesContainer;
class r7zzDirector;

// The page container of the controller's main window stack; null when the
// controller has no main window stack.
guPlainPagesContainer* menuContainer(const r7zzDirector& director);
// The container's header bar (Back, Home, function button); null without one.
guPlainBar* menuHeader(const r7zzDirector& director);

// Connects the page's enablingHomeSIGN(bool) and enablingBackSIGN(bool) to
// the header's setHomeButtonEnabled(bool) and setBackButtonEnabled(bool).
void menuConnectHomeBack(const r7zzDirector& director, QWidget* page);

// Opens a parameter page: asks createParamPage for key, stores the page as
// the controller's temporary parameter page, connects its Home/Back
// requests to the header when connectHomeBack is set, registers it under
// title (title and help text), shows it with history and starts it
// (enterParam) when it is still the shown page then (an access hook that
// refuses the page has already left and discarded it). Null (and nothing
// changed) when the product controller makes no page for key.
ParamViewer* menuOpenParamPage(r7zzDirector& director, const QString& key, const QString& title,
                               bool connectHomeBack);

// Takes oldPage out of the page container and deletes it once control
// returns to the event loop (a page that a slot makes anew each time would
// otherwise stay registered and alive for the rest of the run). Null and
// newPage itself are left alone.
void menuDiscardPage(r7zzDirector& director, QWidget* oldPage, QWidget* newPage = nullptr);

// Value entry on the on-screen keyboard over parent: kind (1 numeric
// keypad, 0 full keyboard), title (already translated), the initial text, a
// whole-text regular-expression validator on pattern, and the echo mode.
// Returns the text and sets *confirmed; a cancelled entry gives the initial
// text and false.
QString menuKeyboardEntry(QWidget* parent, int kind, const QString& title, const QString& initial,
                          const QString& pattern, bool password, bool* confirmed);

// Writes one key of the settings file at once (the file is opened and closed
// around it). False when the file could not be written.
bool menuSettingWrite(const QString& key, const QVariant& value);
// Reads one key of the settings file (invalid when missing).
QVariant menuSettingRead(const QString& key);

// On the list of detected devices or the address selection, when it is the
// shown page: a scan that listed nothing says so in the page's help line;
// with devices listed the page's own help line stands.
void menuDeviceScanOutcomeShow(r7zzDirector& director);

// Parses a dotted IPv4 address of four decimal numbers 0..255 ("1.2.3.4";
// leading zeros allowed, nothing else). False when it does not parse.
bool menuIpv4Parse(const QString& text, std::uint8_t octets[4]);
// "a.b.c.d" of four octets, each in decimal without leading zeros.
QString menuIpv4Text(const std::uint8_t octets[4]);
