// A private network for end-to-end tests: two network namespaces joined by a
// veth pair, removed again when the object dies.
//
//   NetnsPair Net;                      // creates everything, or says why not
//   if (!Net.IsReady())
//       QSKIP(qPrintable(Net.ErrorText()));
//   {
//       NetnsPair::Scope InA = Net.Enter(NetnsPair::A); // this thread now lives in A
//       ... open Net.Interface(NetnsPair::A) ...
//   }                                   // back in the original namespace
//   QProcess::start("ip", Net.ExecArguments(NetnsPair::B, {"zorv17-sim", ...}));
//
// Side A holds interface "veth0" (IPv4 10.231.17.1/24 when asked for), side B
// "veth1" (10.231.17.2/24). IPv6 is switched off in both namespaces so the link
// carries only the frames a test sends. Namespace names are unique per process
// and object, so tests may run in parallel; namespaces left by a killed test
// (their process is gone) are removed by the next NetnsPair.
//
// Needs root (CAP_SYS_ADMIN and CAP_NET_ADMIN) and the `ip` program. Entering
// is per thread (setns); a socket keeps the namespace it was created in, so a
// test may open a socket inside a Scope and use it after leaving.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class NetnsPair
{
public:
    enum Side { A = 0, B = 1 };

    explicit NetnsPair(bool WithAddresses = true);
    ~NetnsPair();
    NetnsPair(const NetnsPair &) = delete;
    NetnsPair &operator=(const NetnsPair &) = delete;

    // False when the network could not be made; ErrorText() then says why
    // (meant as the QSKIP message).
    bool IsReady() const { return FReady; }
    QString ErrorText() const { return FErrorText; }

    QString Namespace(Side S) const { return FNamespace[S]; }
    QString Interface(Side S) const;
    // "10.231.17.1" for A, "10.231.17.2" for B; empty without addresses.
    QString Address(Side S) const;
    // The interface's MAC address, 6 bytes.
    QByteArray Mac(Side S) const { return FMac[S]; }

    // Arguments for the `ip` program that run Command inside the namespace.
    QStringList ExecArguments(Side S, const QStringList &Command) const;

    // While a Scope lives, the calling thread is inside the namespace; the
    // destructor returns it to the namespace it came from.
    class Scope
    {
    public:
        Scope(Scope &&Other) noexcept;
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;
        Scope &operator=(Scope &&) = delete;
        bool IsEntered() const { return FOriginal >= 0; }

    private:
        friend class NetnsPair;
        explicit Scope(const QString &Name);
        int FOriginal = -1;
    };
    Scope Enter(Side S) const;

private:
    bool Run(const QStringList &Arguments, QByteArray *Output = nullptr);
    void Remove();

    bool FReady = false;
    bool FWithAddresses;
    QString FErrorText;
    QString FNamespace[2];
    QByteArray FMac[2];
};
