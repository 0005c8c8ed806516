/*
 * Chooses the capture adapter for the command-line tools and builds the text printed when starting
 * capture fails.
 */
#include "tools/CaptureSetup.h"

#include "capture/Zniffer.h"

#include <cerrno>

void SelectInterface(TZniffer &Engine, const QString &Interface)
{
    // The name is matched before the description. With no interface given, the default name is
    // looked up; failing that, the first adapter is taken, or index -1 when there are none.
    const QString Name = Interface.isEmpty() ? Engine.DefaultAdapterName() : Interface;
    const int Index = Engine.AdapterNames().indexOf(Name);
    if (Index >= 0)
        Engine.SelectAdapter(Index);
    else if (!Interface.isEmpty())
        Engine.SelectAdapterByDescription(Interface);
    else
        Engine.SelectAdapter(Engine.AdapterNames().isEmpty() ? -1 : 0);
}

QString CaptureFailureText(const TZniffer &Engine, const QString &ListError, const QString &Interface,
                           const QString &ProgramPath)
{
    QString Text = Engine.LastError();
    if (Engine.AdapterNames().isEmpty())
        Text += (ListError.isEmpty() ? QString() : QLatin1Char('\n') + ListError)
                + QStringLiteral("\nno network adapter found");
    else if (Engine.AdapterIndex() < 0)
        Text += QStringLiteral("\nno adapter is named or described \"%1\" (list them with zorv17-discover -l)")
                    .arg(Interface);
    // An EPERM or EACCES from the last system call adds a setcap hint that names ProgramPath as
    // the binary to grant.
    const int Error = Engine.LastSystemError();
    if (Error == EPERM || Error == EACCES)
        Text += QStringLiteral("\ncapturing needs the CAP_NET_RAW capability: run as root or grant it "
                               "with `sudo setcap cap_net_raw+ep %1`")
                    .arg(ProgramPath);
    return Text;
}
