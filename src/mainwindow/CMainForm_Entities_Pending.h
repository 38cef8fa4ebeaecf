#pragma once
// The "Connect with HMRC" dialog of the online services has not reached this branch yet: its
// header is used as soon as it is there; until then a connection is cancelled at once.

#if __has_include("online/CMTD_OAuthDialog.h")
#include "online/CMTD_OAuthDialog.h"
#else
#include "records/CShared_Types.h"
#include <QString>
inline bool ShowOAuthDialog(TDataIO_Type, const QString &, QString &, QString &) { return false; }
#endif
