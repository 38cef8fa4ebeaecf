#pragma once
// Requests of neighbouring units that have not reached this branch yet: the real headers are
// used as soon as they are there; until then the requests fail as HMRC being out of reach would.

#if __has_include("online/CMTD_VAT.h")
#include "online/CMTD.h"
#include "online/CMTD_Edits.h"
#include "online/CMTD_VAT.h"
inline bool EntitySandboxMode() { return SandboxMode; }
#else
inline bool EntitySandboxMode() { return false; }
#include <QLineEdit>
#include <QString>
inline bool MTD_ValidVrn(const QString &AVrn, bool) { return AVrn.size() == 9 || AVrn.size() == 12; }
inline bool MTD_ValidVrnEdit(QLineEdit *AEdit, bool ASilent) { return MTD_ValidVrn(AEdit->text(), ASilent); }
inline bool MTD_ValidNinEdit(QLineEdit *AEdit, bool) { return AEdit->text().size() == 9; }
inline bool MTD_VAT_CheckVrnSimple(const QString &, QString &, QString &, QString &, QString &, QString &, QString &,
                                   QString &, bool) {
  return false;
}
inline bool MTD_VAT_CheckVrnVerified(const QString &, const QString &, QString &, QString &, QString &, QString &,
                                     QString &, QString &, QString &, QString &, bool &, bool) {
  return false;
}
#endif

#if __has_include("online/CMTD_IT.h")
#include "online/CMTD_IT.h"
#else
#include <QString>
inline bool MTD_IT_CreateTestUser(QString &, QString &, QString &, QString &, QString &, QString &, QString &) {
  return false;
}
inline bool MTD_VAT_CreateTestUser(QString &, QString &, QString &, QString &, QString &, QString &, QString &,
                                   QString &) {
  return false;
}
#endif
