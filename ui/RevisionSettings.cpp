#include "ui/RevisionSettings.h"

#include <QtCore/QSettings>

#include "support/Exception.h"
#include "support/RevisionStore.h"

namespace orv {

namespace {

constexpr const char* kGroup = "Updater/";
constexpr const char* kBackup = "Updater/Backup";
constexpr const char* kSpeedLimit = "Updater/SpeedLimit";

QString RevisionValue(const std::filesystem::path& gameFolder) {
  return kGroup + QString::fromStdString(RevisionKey(gameFolder));
}

// No application name: the store is named by the product title alone.
QSettings OpenStore(const std::string& productTitle) {
  return QSettings(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(productTitle));
}

bool IsText(const QVariant& value) { return value.typeId() == QMetaType::QString; }

// A REG_DWORD comes as one of the two 32-bit types.
bool IsNumber(const QVariant& value) {
  return value.typeId() == QMetaType::Int || value.typeId() == QMetaType::UInt;
}

// what: the value's name as the player reads it in the error.
void Save(QSettings& store, const std::string& what) {
  store.sync();
  if (store.status() != QSettings::NoError)
    throw EInOutError("Cannot store the " + what + " in " + store.fileName().toStdString() +
                      ": check that the file can be written");
}

// name: the value's name in the store, for the player to find it.
std::int32_t RevisionOf(const QVariant& value, const QSettings& store, const QString& name) {
  if (!value.isValid()) return -1;
  if (IsText(value)) {
    bool ok = false;
    const int revision = value.toString().trimmed().toInt(&ok);
    return ok ? revision : -1;
  }
  // Read as the signed number of its 32 bits.
  if (IsNumber(value)) return static_cast<std::int32_t>(value.toUInt());
  throw Exception("The stored revision in " + store.fileName().toStdString() + " is neither text nor a number; " +
                  "delete the value \"" + name.mid(name.indexOf('/') + 1).toStdString() +
                  "\" under \"Updater\" there and press Full Check");
}

}  // namespace

std::int32_t ReadRevision(const std::string& productTitle, const std::filesystem::path& gameFolder) {
  QSettings store = OpenStore(productTitle);
  const QString name = RevisionValue(gameFolder);
  if (store.contains(name)) return RevisionOf(store.value(name), store, name);
  const QString shared = kGroup + QString(kSharedRevisionKey);
  const QVariant value = store.value(shared);
  const std::int32_t revision = RevisionOf(value, store, shared);
  if (value.isValid()) {
    // Taken over once; a store that cannot be written offers it again next time.
    store.setValue(name, value);
    store.remove(shared);
    store.sync();
  }
  return revision;
}

void WriteRevision(const std::string& productTitle, const std::filesystem::path& gameFolder,
                   std::int32_t revision) {
  QSettings store = OpenStore(productTitle);
  const QString name = RevisionValue(gameFolder);
  if (IsText(store.value(name)))
    store.setValue(name, QString::number(revision));
  else
    store.setValue(name, revision);
  Save(store, "revision");
}

// Any other number than 0 is on, and reads as 1: the pass backs up only for 1.
std::int32_t ReadBackupSwitch(const std::string& productTitle, std::int32_t buildValue) {
  bool ok = false;
  const int stored = OpenStore(productTitle).value(kBackup).toString().trimmed().toInt(&ok);
  return ok ? (stored != 0 ? 1 : 0) : buildValue;
}

void WriteBackupSwitch(const std::string& productTitle, std::int32_t backupSwitch) {
  QSettings store = OpenStore(productTitle);
  store.setValue(kBackup, backupSwitch);
  Save(store, "backup choice");
}

std::int64_t ReadSpeedLimit(const std::string& productTitle) {
  bool ok = false;
  const qlonglong stored = OpenStore(productTitle).value(kSpeedLimit).toString().trimmed().toLongLong(&ok);
  return ok && stored > 0 ? stored : 0;
}

void WriteSpeedLimit(const std::string& productTitle, std::int64_t bytesPerSecond) {
  QSettings store = OpenStore(productTitle);
  store.setValue(kSpeedLimit, static_cast<qlonglong>(bytesPerSecond));
  Save(store, "download speed limit");
}

}  // namespace orv
