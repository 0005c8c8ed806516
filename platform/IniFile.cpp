#include "platform/IniFile.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>

#include <limits>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray Utf8Bom("\xEF\xBB\xBF");

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArray TrimBlanks(const QByteArray &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlank(text.at(begin)))
        ++begin;
    while (end > begin && IsBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

bool SameName(const QByteArray &stored, const QString &name)
{
    return QString::fromUtf8(stored).compare(name.trimmed(), Qt::CaseInsensitive) == 0;
}

// The name of a "[Section]" line, or nothing for any other line.
std::optional<QByteArray> SectionName(QByteArray line, bool firstLine)
{
    if (firstLine && line.startsWith(Utf8Bom))
        line.remove(0, Utf8Bom.size());
    line = TrimBlanks(line);
    if (!line.startsWith('['))
        return std::nullopt;
    const qsizetype close = line.indexOf(']');
    if (close < 0)
        return std::nullopt;
    return TrimBlanks(line.mid(1, close - 1));
}

bool IsComment(const QByteArray &trimmed)
{
    return trimmed.startsWith(';');
}

// Key and raw value of a "Key=Value" line; nothing for blank and comment lines.
std::optional<std::pair<QByteArray, QByteArray>> KeyValue(const QByteArray &line)
{
    const QByteArray trimmed = TrimBlanks(line);
    if (trimmed.isEmpty() || IsComment(trimmed))
        return std::nullopt;
    const qsizetype eq = trimmed.indexOf('=');
    if (eq < 0)
        return std::pair(trimmed, QByteArray());
    return std::pair(TrimBlanks(trimmed.left(eq)), TrimBlanks(trimmed.mid(eq + 1)));
}

// Where a section's lines lie: its header line and one past its last line.
struct TSectionSpan {
    qsizetype Header = -1;
    qsizetype End = -1;
};

std::optional<TSectionSpan> FindSection(const QList<QByteArray> &lines, const QString &section)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto name = SectionName(lines.at(i), i == 0);
        if (!name || !SameName(*name, section))
            continue;
        qsizetype end = i + 1;
        while (end < lines.size() && !SectionName(lines.at(end), false))
            ++end;
        return TSectionSpan{i, end};
    }
    return std::nullopt;
}

qsizetype FindKey(const QList<QByteArray> &lines, const TSectionSpan &span, const QString &key)
{
    for (qsizetype i = span.Header + 1; i < span.End; ++i) {
        const auto kv = KeyValue(lines.at(i));
        if (kv && SameName(kv->first, key))
            return i;
    }
    return -1;
}

std::optional<QByteArray> FindValue(const QList<QByteArray> &lines, const QString &section, const QString &key)
{
    const auto span = FindSection(lines, section);
    if (!span)
        return std::nullopt;
    const qsizetype at = FindKey(lines, *span, key);
    if (at < 0)
        return std::nullopt;
    return KeyValue(lines.at(at))->second;
}

// A line break inside a name or value would end the line early and let the
// rest pose as further keys or sections.
QByteArray OneLine(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    bytes.replace('\r', ' ').replace('\n', ' ');
    return bytes;
}

// The last blank line of a section stays below the keys appended to it.
qsizetype AppendPosition(const QList<QByteArray> &lines, const TSectionSpan &span)
{
    qsizetype at = span.End;
    while (at > span.Header + 1 && TrimBlanks(lines.at(at - 1)).isEmpty())
        --at;
    return at;
}


// Writes content to a new file beside the target and renames it over the target,
// so readers and a crash see the old file or the new one, never a mixture.
// Every write's result is checked: QSaveFile (Qt 6.4) commits a file cut short
// when the disk fills up, which is exactly the torn file this must prevent.
bool ReplaceFile(const QString &fileName, const QByteArray &content)
{
    QFileInfo info(fileName);
    // Through a symbolic link, the file it points to is replaced, not the link.
    if (info.isSymLink())
        info = QFileInfo(info.symLinkTarget());
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    struct stat existing {};
    const bool exists = ::stat(target.constData(), &existing) == 0;

    static std::atomic<unsigned> counter {0};
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = QFile::encodeName(info.absolutePath()) + "/." + QFile::encodeName(info.fileName()) + '.'
                    + QByteArray::number(::getpid()) + '.' + QByteArray::number(counter++) + ".tmp";
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    bool ok = !exists || ::fchmod(fd, existing.st_mode & 07777) == 0;
    for (qsizetype done = 0; ok && done < content.size();) {
        const ssize_t written = ::write(fd, content.constData() + done, size_t(content.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        ok = written > 0;
        done += written > 0 ? written : 0;
    }
    // On disk before the rename, or a power cut could leave the new name empty.
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temporary.constData(), target.constData()) == 0;
    if (!ok)
        ::unlink(temporary.constData());
    return ok;
}

}  // namespace

EIniFileException::EIniFileException(const QString &fileName)
    : EAppError(QStringLiteral("Unable to write to %1").arg(fileName))
{
}

TIniFile::TIniFile(const QString &fileName)
    : FFileName(fileName)
{
}

QList<QByteArray> TIniFile::Load() const
{
    QFile file(FFileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = file.readAll().split('\n');
    // A final line break does not start one more, empty line.
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    return lines;
}

void TIniFile::Save(const QList<QByteArray> &lines) const
{
    QByteArray content;
    for (const QByteArray &line : lines) {
        content += line;
        content += '\n';
    }
    if (!ReplaceFile(FFileName, content))
        throw EIniFileException(FFileName);
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const auto raw = FindValue(Load(), section, key);
    if (!raw)
        return defaultValue;
    QByteArray value = *raw;
    if (value.size() >= 2) {
        const char first = value.front();
        if ((first == '"' || first == '\'') && value.back() == first)
            value = value.mid(1, value.size() - 2);
    }
    QString text = QString::fromUtf8(value);
    if (text.size() > MaxValueLength) {
        qsizetype length = MaxValueLength;
        // Never split a character that takes two UTF-16 units.
        if (text.at(length - 1).isHighSurrogate())
            --length;
        text.truncate(length);
    }
    return text;
}

int TIniFile::ReadInteger(const QString &section, const QString &key, int defaultValue) const
{
    const QString text = ReadString(section, key, QString());
    bool ok = false;
    if (text.size() > 2 && (text.startsWith(QLatin1String("0x")) || text.startsWith(QLatin1String("0X")))) {
        const QStringView digits = QStringView(text).mid(2);
        // toUInt would take a sign or blanks after the prefix; hex text has none.
        for (QChar c : digits) {
            if (!c.isDigit() && !(c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')))
                return defaultValue;
        }
        const quint32 value = digits.toUInt(&ok, 16);
        return ok ? static_cast<int>(value) : defaultValue;
    }
    const int value = text.toInt(&ok, 10);
    return ok ? value : defaultValue;
}

bool TIniFile::ReadBool(const QString &section, const QString &key, bool defaultValue) const
{
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    QList<QByteArray> lines = Load();
    const QByteArray entry = OneLine(key.trimmed()) + '=' + OneLine(value);
    const auto span = FindSection(lines, section);
    if (!span) {
        lines.append('[' + OneLine(section.trimmed()) + ']');
        lines.append(entry);
    } else if (const qsizetype at = FindKey(lines, *span, key); at >= 0) {
        // The key keeps the spelling it has in the file.
        lines[at] = KeyValue(lines.at(at))->first + '=' + OneLine(value);
    } else {
        lines.insert(AppendPosition(lines, *span), entry);
    }
    Save(lines);
}

void TIniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::EraseSection(const QString &section)
{
    QList<QByteArray> lines = Load();
    const auto span = FindSection(lines, section);
    if (!span)
        return;
    // A byte order mark belongs to the file, not to its first section.
    const bool keepBom = span->Header == 0 && lines.at(0).startsWith(Utf8Bom);
    lines.remove(span->Header, span->End - span->Header);
    if (keepBom) {
        if (lines.isEmpty())
            lines.append(Utf8Bom);
        else
            lines[0].prepend(Utf8Bom);
    }
    Save(lines);
}

void TIniFile::DeleteKey(const QString &section, const QString &key)
{
    QList<QByteArray> lines = Load();
    const auto span = FindSection(lines, section);
    if (!span)
        return;
    const qsizetype at = FindKey(lines, *span, key);
    if (at < 0)
        return;
    lines.removeAt(at);
    Save(lines);
}

bool TIniFile::SectionExists(const QString &section) const
{
    return FindSection(Load(), section).has_value();
}

bool TIniFile::ValueExists(const QString &section, const QString &key) const
{
    return FindValue(Load(), section, key).has_value();
}

QStringList TIniFile::ReadSection(const QString &section) const
{
    const QList<QByteArray> lines = Load();
    const auto span = FindSection(lines, section);
    QStringList keys;
    if (!span)
        return keys;
    for (qsizetype i = span->Header + 1; i < span->End; ++i) {
        if (const auto kv = KeyValue(lines.at(i)))
            keys.append(QString::fromUtf8(kv->first));
    }
    return keys;
}

QStringList TIniFile::ReadSections() const
{
    const QList<QByteArray> lines = Load();
    QStringList sections;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (const auto name = SectionName(lines.at(i), i == 0))
            sections.append(QString::fromUtf8(*name));
    }
    return sections;
}
