#pragma once
// Balancing algorithm page, in three variants:
//   type page (a program set, not a goniometer page): one choice row
//     "XT_ALG_TYPE", the set's algorithm type (item 66, code 34);
//   set goniometer page (a program set): the set's rotation/goniometer
//     direction (item 65, code 33; 4 takes the hardware-programming
//     direction), the four weight-selection angles and the on/off row
//     "XT_HWPROG" (take the hardware-programming direction);
//   hardware-programming goniometer page (set number -1, a system page with
//     its own OK/Cancel bar): the direction (item 64, code 32), the four
//     angles and the action row "XT_SET_DEFAULT".
//
// The four angles (thousandths of a degree, -1 not loaded) are not the
// page's: it edits the controller's fields through the pointers it is
// given, and never writes them to the device (the controller's OK does).
// A field still -1 is loaded when the page is built: from the device's
// reference angle (codes 99/101, then request 21 and items 99/101 until the
// device answered, up to about 5 s), from fixed values on devices without
// the angle features (protocol version 4 or less), or from the data image
// (items 100/102) without a device. An angle the device did not report
// shows no value (" --- "), and the page tells the user once per build; it
// asks again at the next build. While one angle is unknown none of the four
// takes an entry (the default action, which gives all four, still does).
#include <cstdint>

#include "r7ktparampage.h"

class r7ktParamAlg : public DeviceParamPage {
  Q_OBJECT
  // The algorithm type and direction the page shows, for the controller's
  // lists (an unknown type shows as normal, 0; an unknown direction as row 0).
  Q_PROPERTY(int algType READ shownAlgType)
  Q_PROPERTY(int gonioDir READ shownDirection)

 public:
  // canEdit: touches reach the page; setNo: the set, -1 for the system page;
  // goniometer: a goniometer variant (else the type page); deviceConnected:
  // angles come from the device (else from the data image); angle11 ..
  // angle22: the controller's angle fields (null on the type page).
  r7ktParamAlg(bool canEdit, bool initialPending, int setNo, bool goniometer, bool deviceConnected, int* angle11,
               int* angle12, int* angle21, int* angle22, int pageKind = 0, QWidget* parent = nullptr);
  ~r7ktParamAlg() override;

  enum AngleE { Angle11 = 0, Angle12 = 1, Angle21 = 2, Angle22 = 3 };
  static constexpr int kNoAngle = -1;
  // Set direction "as the hardware programming".
  static constexpr std::int32_t kDirectionOfHead = 4;

  bool isSystemPage() const { return setNumber() < 0; }
  bool isGoniometer() const { return m_goniometer; }
  std::int32_t algType() const { return m_algType; }
  std::int32_t direction() const { return m_direction; }
  bool inherited() const { return m_inherited; }
  bool anglesHeld() const { return m_anglesHeld; }
  std::int32_t protocol() const { return m_protocol; }
  // An angle field (kNoAngle without a pointer).
  int angle(int which) const;
  std::int32_t shownAlgType() const;
  std::int32_t shownDirection() const;

  // The direction texts and pictures, row i of the controller's list being
  // value i; any value other than 1 to 3 shows as 0.
  static QString directionText(std::int32_t direction);
  static QString directionPicture(std::int32_t direction);

  void leaveParam() override;

 signals:
  void ALGListMenuSIGN();
  void ALGGonioListMenuSIGN();

 public slots:
  // The row picked on the type list is the type written.
  void ALGListMenuChange(QModelIndex index);
  // Rows 0 to 3 are the direction written; any other row 4.
  void ALGGonioListMenuChange(QModelIndex index);
  void r7ktParamSetPage() { DeviceParamPage::r7ktParamSetPage(); }

 protected:
  void readValues() override;
  QVector<Row> buildRows() override;

 private:
  int* field(int which) const { return which >= 0 && which < 4 ? m_angle[which] : nullptr; }
  void setField(int which, int value);
  void acquireAngles();
  // The acquisition of one angle from the device; false when it failed.
  bool askDevice(int which, bool second);
  void editAngle(int which, std::int32_t value);
  void setDefaultAngles();
  void toggleHwProg();
  TailSpec changeTail() const;
  bool headConnected() const { return (m_headWord & 0x0F) == 1; }
  bool directionUsable() const;
  bool anglesUsable() const;
  // All four angle fields hold a value (none is -1).
  bool anglesKnown() const;
  // The angle rows take entries: usable, and every angle known.
  bool anglesEditable() const;

  bool m_goniometer;
  bool m_connected;
  int* m_angle[4] = {nullptr, nullptr, nullptr, nullptr};
  std::int32_t m_algType = 0;
  std::int32_t m_direction = 0;
  std::int32_t m_headWord = 0;
  std::int32_t m_protocol = 0;
  bool m_inherited = false;
  bool m_anglesHeld = false;
};
