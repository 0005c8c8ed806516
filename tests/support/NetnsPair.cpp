/*
 * Builds a private two-sided network for tests out of two network namespaces joined by a veth
 * pair, and tears it down when the object dies. The constructor drives the `ip` program through
 * Run, which keeps only the first failure's message in FErrorText. On any failure it calls Remove,
 * so IsReady stays false and no namespace is left behind. Names combine the process id with a
 * per-process serial, which lets RemoveOrphans clear namespaces whose owning process no longer
 * exists. Scope moves only the calling thread into a namespace with setns and returns it there on
 * destruction.
 */
#include "tests/support/NetnsPair.h"

#include <QAtomicInt>
#include <QDir>
#include <QRegularExpression>
#include <QProcess>

#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

namespace {

// Both tables are indexed by Side, so A (0) gets the first entry and B (1) the second.
const char *const InterfaceNames[2] = {"veth0", "veth1"};
const char *const Addresses[2] = {"10.231.17.1", "10.231.17.2"};

// Gives each NetnsPair in one process a distinct serial, even when objects are built on several
// threads at once.
QAtomicInt Serial;

// A test that was killed leaves its namespaces behind; the process id in their
// names tells whether their owner is gone.
void RemoveOrphans()
{
    // Group 1 captures the owner's process id, so "zorvt-4242-0a" yields 4242.
    static const QRegularExpression Ours(QStringLiteral("^zorvt-(\\d+)-\\d+[ab]$"));
    const QStringList Names = QDir(QStringLiteral("/run/netns")).entryList(QDir::Files);
    for (const QString &Name : Names) {
        const QRegularExpressionMatch Match = Ours.match(Name);
        // Signal 0 only tests for existence. Only ESRCH counts as gone, so a live process that
        // refuses the signal with EPERM keeps its namespaces.
        if (Match.hasMatch() && kill(pid_t(Match.captured(1).toLongLong()), 0) != 0 && errno == ESRCH)
            QProcess::execute(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("delete"), Name});
    }
}

} // namespace

NetnsPair::NetnsPair(bool WithAddresses)
    : FWithAddresses(WithAddresses)
{
    // Fails before touching anything, so a skipped test has nothing to clean up.
    if (geteuid() != 0) {
        FErrorText = QStringLiteral("needs root to create network namespaces and a veth pair");
        return;
    }
    RemoveOrphans();
    // For pid 4242 and serial 0 this gives "zorvt-4242-0" and then the names "zorvt-4242-0a" and
    // "zorvt-4242-0b".
    const QString Stem = QStringLiteral("zorvt-%1-%2").arg(getpid()).arg(Serial.fetchAndAddRelaxed(1));
    for (int S = A; S <= B; ++S) {
        FNamespace[S] = Stem + QLatin1Char(S == A ? 'a' : 'b');
        // The name is cleared before Remove because that namespace was never created. If B fails,
        // Remove still deletes A.
        if (!Run({QStringLiteral("netns"), QStringLiteral("add"), FNamespace[S]})) {
            FNamespace[S].clear();
            Remove();
            return;
        }
    }
    // Both ends are created directly inside their namespaces, so neither ever appears in the
    // caller's namespace.
    bool Ok = Run({QStringLiteral("link"), QStringLiteral("add"), QString::fromLatin1(InterfaceNames[A]),
                   QStringLiteral("netns"), FNamespace[A], QStringLiteral("type"), QStringLiteral("veth"),
                   QStringLiteral("peer"), QStringLiteral("name"), QString::fromLatin1(InterfaceNames[B]),
                   QStringLiteral("netns"), FNamespace[B]});
    // Ok gates the loop, so side B is not configured once side A has failed.
    for (int S = A; Ok && S <= B; ++S) {
        const QString Ns = FNamespace[S];
        const QString If = QString::fromLatin1(InterfaceNames[S]);
        // Without IPv6 the kernel sends no router solicitations or MLD reports:
        // the link carries only what a test puts on it.
        Ok = Run(ExecArguments(Side(S), {QStringLiteral("sysctl"), QStringLiteral("-q"), QStringLiteral("-w"),
                                         QStringLiteral("net.ipv6.conf.all.disable_ipv6=1"),
                                         QStringLiteral("net.ipv6.conf.default.disable_ipv6=1")}))
            && (!FWithAddresses
                || Run({QStringLiteral("-n"), Ns, QStringLiteral("addr"), QStringLiteral("add"),
                        QString::fromLatin1(Addresses[S]) + QStringLiteral("/24"), QStringLiteral("dev"), If}))
            && Run({QStringLiteral("-n"), Ns, QStringLiteral("link"), QStringLiteral("set"), If, QStringLiteral("up")})
            && Run({QStringLiteral("-n"), Ns, QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up")});
        QByteArray Brief;
        // Passing an output buffer makes Run read stdout alone, so stderr text cannot end up in
        // the line parsed below.
        Ok = Ok && Run({QStringLiteral("-n"), Ns, QStringLiteral("-br"), QStringLiteral("link"), QStringLiteral("show"),
                        QStringLiteral("dev"), If}, &Brief);
        if (Ok) {
            // "veth0@if2  UP  aa:bb:cc:dd:ee:ff <BROADCAST,...>"
            const QList<QByteArray> Fields = Brief.simplified().split(' ');
            // For "aa:bb:cc:dd:ee:ff", stripping the colons and decoding the hex gives 6 bytes. A
            // line with fewer than three fields gives an empty array.
            FMac[S] = Fields.size() >= 3 ? QByteArray::fromHex(QByteArray(Fields[2]).replace(':', "")) : QByteArray();
            // Any length other than 6 counts as a failure, so Mac() of a ready pair always holds 6
            // bytes.
            if (FMac[S].size() != 6) {
                FErrorText = QStringLiteral("cannot read the MAC address of %1 from `%2`").arg(If, QString::fromLocal8Bit(Brief));
                Ok = false;
            }
        }
    }
    if (!Ok) {
        // FErrorText already holds the first failure, and Remove keeps it.
        Remove();
        return;
    }
    FReady = true;
}

// Remove leaves nothing to delete after a failed constructor, because it cleared the names.
NetnsPair::~NetnsPair()
{
    Remove();
}

QString NetnsPair::Interface(Side S) const
{
    return QString::fromLatin1(InterfaceNames[S]);
}

QString NetnsPair::Address(Side S) const
{
    return FWithAddresses ? QString::fromLatin1(Addresses[S]) : QString();
}

QStringList NetnsPair::ExecArguments(Side S, const QStringList &Command) const
{
    // ExecArguments(B, {"sysctl", ...}) gives "netns exec zorvt-…b sysctl …". These are `ip`
    // arguments, which is why the constructor passes them to Run.
    return QStringList{QStringLiteral("netns"), QStringLiteral("exec"), FNamespace[S]} + Command;
}

bool NetnsPair::Run(const QStringList &Arguments, QByteArray *Output)
{
    QProcess Ip;
    // Merging stderr into stdout lets a failure message quote what `ip` printed on stderr.
    if (!Output)
        Ip.setProcessChannelMode(QProcess::MergedChannels);
    Ip.start(QStringLiteral("ip"), Arguments);
    // Times out after 10 seconds. A crash or a non-zero exit code counts as failure too.
    if (!Ip.waitForFinished(10000) || Ip.exitStatus() != QProcess::NormalExit || Ip.exitCode() != 0) {
        // Keeps only the first error, because later failures usually follow from it.
        if (FErrorText.isEmpty())
            FErrorText = QStringLiteral("`ip %1` failed: %2")
                             .arg(Arguments.join(QLatin1Char(' ')),
                                  Ip.error() == QProcess::FailedToStart ? Ip.errorString()
                                                                        : QString::fromLocal8Bit(Ip.readAll()).trimmed());
        return false;
    }
    if (Output)
        *Output = Ip.readAllStandardOutput();
    return true;
}

void NetnsPair::Remove()
{
    // Deleting a namespace destroys the veth end inside it, and with it the peer.
    for (QString &Ns : FNamespace) {
        if (!Ns.isEmpty())
            Run({QStringLiteral("netns"), QStringLiteral("delete"), Ns});
        // Clearing every name makes a second call do nothing.
        Ns.clear();
    }
    FReady = false;
}

NetnsPair::Scope NetnsPair::Enter(Side S) const
{
    return Scope(FNamespace[S]);
}

NetnsPair::Scope::Scope(const QString &Name)
{
    // Opens a handle to the thread's current namespace before leaving it, so the destructor can
    // come back.
    const int Original = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    const int Target = open(QByteArray("/run/netns/" + Name.toLocal8Bit()).constData(), O_RDONLY | O_CLOEXEC);
    // FOriginal is kept only after a successful switch, so IsEntered is false whenever entering
    // failed and the thread has not moved.
    if (Original >= 0 && Target >= 0 && setns(Target, CLONE_NEWNET) == 0)
        FOriginal = Original;
    else if (Original >= 0)
        close(Original);
    // The thread stays in the target namespace after this descriptor is closed.
    if (Target >= 0)
        close(Target);
}

NetnsPair::Scope::Scope(Scope &&Other) noexcept
    : FOriginal(Other.FOriginal)
{
    // The moved-from Scope gets -1, so only one destructor switches back and closes the handle.
    Other.FOriginal = -1;
}

NetnsPair::Scope::~Scope()
{
    if (FOriginal >= 0) {
        setns(FOriginal, CLONE_NEWNET);
        close(FOriginal);
    }
}
