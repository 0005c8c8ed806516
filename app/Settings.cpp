#include "app/Settings.h"

#include "app/fSetup.h"
#include "capture/Zniffer.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

QString IniPath;
TSettings Settings;
std::unique_ptr<TZniffer> Engine;

namespace {

// The file's directory must let us replace the file (every write goes through a
// new file renamed over the old one), and an existing file must be writable.
bool CanWrite(const QString &Path)
{
    const QFileInfo Info(Path);
    if (access(QFile::encodeName(Info.absolutePath()).constData(), W_OK | X_OK) != 0)
        return false;
    return !Info.exists() || access(QFile::encodeName(Path).constData(), W_OK) == 0;
}

QString ExecutablePath()
{
    // The settings are read before the application object exists, so the
    // program's own path comes from the kernel rather than from Qt.
    const QString Path = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return Path.isEmpty() ? QStringLiteral("zorv17mac") : Path;
}

} // namespace

QString IniPathFor(const QString &ExecutablePath)
{
    const QFileInfo Program(ExecutablePath);
    QString Name = Program.fileName();
    // The extension is what follows the last dot; a leading dot starts a
    // hidden name, not an extension.
    const qsizetype Dot = Name.lastIndexOf(QLatin1Char('.'));
    if (Dot > 0)
        Name.truncate(Dot);
    const QString Beside = Program.absolutePath() + QLatin1Char('/') + Name + QStringLiteral(".ini");
    if (CanWrite(Beside))
        return Beside;

    const QString Dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                        + QStringLiteral("/zorv17");
    QDir().mkpath(Dir);
    return Dir + QStringLiteral("/zorv17mac.ini");
}

int IndexOfAdapter(const QString &Description)
{
    if (!Engine)
        return -1;
    const QStringList &List = Engine->AdapterDescriptions();
    for (int I = 0; I < List.size(); ++I) {
        if (List.at(I).compare(Description, Qt::CaseInsensitive) == 0)
            return I;
    }
    return -1;
}

void LoadSettings()
{
    try {
        const TIniFile Ini(IniPath);
        Settings.Adapter = Ini.ReadString(QLatin1String(SettingsSection), QStringLiteral("Adapter"), {})
                               .left(MaxAdapterLength);
        Settings.Pooling = Ini.ReadInteger(QLatin1String(SettingsSection), QStringLiteral("Pooling"),
                                           DefaultPooling);
    } catch (const std::exception &) {
        // An unreadable file leaves the defaults: settings are not worth a
        // failed start.
    }
}

void SaveSettings()
{
    try {
        TIniFile Ini(IniPath);
        Ini.WriteString(QLatin1String(SettingsSection), QStringLiteral("Adapter"), Settings.Adapter);
        Ini.WriteInteger(QLatin1String(SettingsSection), QStringLiteral("Pooling"), Settings.Pooling);
    } catch (const std::exception &) {
        // A read-only file keeps the old settings; the new ones still hold
        // for this run.
    }
}

void ApplyAdapter()
{
    if (!Engine)
        return;
    const int Index = IndexOfAdapter(Settings.Adapter);
    // Asking again for the selected adapter must not disturb it.
    if (Index == Engine->AdapterIndex())
        return;
    if (Index >= 0)
        Engine->SelectAdapter(Index);
}

bool ExecuteSetup(QWidget *Owner)
{
    bool Modified;
    {
        TfSetup Dialog(Owner);
        Dialog.exec();
        Modified = Dialog.Modified();
    }
    if (Modified) {
        SaveSettings();
        ApplyAdapter();
    }
    return Modified;
}

TSettingsUnit::TSettingsUnit()
{
    Engine.reset();
    IniPath = IniPathFor(ExecutablePath());
    Settings = TSettings{};
    LoadSettings();
}

TSettingsUnit::~TSettingsUnit()
{
    Engine.reset();
}
