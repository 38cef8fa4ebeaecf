// The program's own store and the connection settings that take precedence over it. Kept apart
// from the routines so that the store tool, which builds the resource, does not need it.
#include "records/CObscuredStrings.h"

#include "records/CShared_Global.h"
#include "records/CShared_INI.h"
#include "records/CShared_Types.h"

#include <QtGlobal>

// Outside any namespace: the resource's registration function is declared where it is called.
static TObscuredStrings *CreateProgramStore() {
  // Registered here explicitly: the order in which static data of different files is set up is
  // not fixed, and the store must not be loaded before its resource exists.
  Q_INIT_RESOURCE(vornalk_obscured_store);
  auto *store = new TObscuredStrings;
  try {
    store->LoadObscuredFromResource(QStringLiteral("DATA"));
  } catch (const EVornalkError &) {
    // Left empty: hints read as empty texts, and Reveal reports the missing entry where it is used.
  }
  return store;
}

namespace {
struct TProgramStoreOwner {
  ~TProgramStoreOwner() {
    delete ObscuredStrings;
    ObscuredStrings = nullptr;
  }
} GProgramStoreOwner;
} // namespace

TObscuredStrings *ObscuredStrings = CreateProgramStore();

QString ConnectionSetting(const QString &AIdent, int AStoreIndex) {
  const QString value = IniReadString(AppIniFile, QStringLiteral("Connection"), AIdent, QString(), false);
  if (!value.isEmpty() || AStoreIndex < 0 || !ObscuredStrings || AStoreIndex >= ObscuredStrings->Count())
    return value;
  return ObscuredStrings->Reveal(AStoreIndex);
}
