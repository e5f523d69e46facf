#pragma once
// Entries behind the rows of the product's menus: the dashboards list, the
// parameter-set list and the parameter menus. The product controller fills
// them through the controller's hooks, row i of a page being entry i; the
// generic controller only clears them and reads the fields named here.
#include <QByteArray>
#include <QString>
#include <cstdint>

// One row of the dashboards list.
struct DashboardMenuEntry {
  QString className;     // the dashboard class createDashboard makes
  QByteArray titleId;    // title text id, e.g. "XT_SURV_DASHBOARD"
  QByteArray formFile;   // form file name below the forms folder (UTF-8), e.g. "wb_surv.ui"
  bool disabled = false; // a disabled row opens nothing
};

// One row of the parameter-set list.
struct SetMenuEntry {
  std::uint8_t flag = 0;  // the product controller's own use
  bool deletable = false;
  bool copyable = false;
};

// One row of a parameter menu (set parameters or hardware programming).
struct ParamMenuEntry {
  QByteArray titleId;  // title text id; the key createParamPage understands
};
