#include "capture/Zniffer.h"

#include "capture/Packet32.h"
#include "capture/Pcap.h"

#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

constexpr qsizetype ShortStringLength = 255;

} // namespace

// The reader thread: reads the owner's open adapter until asked to end, handing each
// frame to the owner's OnFrame. It touches nothing of the owner but the handle's read
// state and OnFrame, and it never waits for the owner's thread.
class TZnifferThread : public QThread
{
public:
    TZnifferThread(TZniffer *Owner, TCaptureHandle *Handle, int Timeout)
        : FOwner(Owner)
        , FHandle(Handle)
        , FTimeout(std::max(Timeout, 1))
    {
        // The end request is looked at between reads: the read timeout bounds how
        // long Stop waits.
        PacketDriver().PacketSetReadTimeout(FHandle->Adapter, Timeout);
    }

    // Returns once the body has ended. The release/acquire pair states the hand-over
    // of the handle's read state explicitly: with a Qt built without race checking,
    // QThread's own join is invisible to the checker.
    void Join()
    {
        wait();
        while (!FEnded.load(std::memory_order_acquire))
            QThread::yieldCurrentThread();
    }

protected:
    void run() override
    {
        // A failed read or a read timeout just leads to the next read. An exception
        // from the frame handler ends the loop here: it must not leave the thread.
        try {
            while (!isInterruptionRequested()) {
                if (CaptureRead(FHandle, 0, &TZniffer::RelayFrame, FOwner) < 0)
                    PauseAfterFailedRead();
            }
        } catch (...) {
        }
        FEnded.store(true, std::memory_order_release);
    }

private:
    // A driver that fails (an interface gone down) answers at once: without a pause
    // the loop would spin. Pausing one read timeout, and looking at the end request
    // meanwhile, keeps Stop's wait as short as after a normal read.
    void PauseAfterFailedRead()
    {
        QDeadlineTimer Deadline(FTimeout);
        while (!isInterruptionRequested() && !Deadline.hasExpired())
            msleep(unsigned(std::clamp<qint64>(Deadline.remainingTime(), 1, 10)));
    }

    TZniffer *FOwner;
    TCaptureHandle *FHandle;
    int FTimeout;
    std::atomic<bool> FEnded{false};
};

TZniffer::TZniffer(QObject *parent)
    : QObject(parent)
{
    ListAdapters();
}

TZniffer::~TZniffer()
{
    Stop();
}

bool TZniffer::ListAdapters()
{
    QString Error;
    const int Count = CaptureAdapterList(&FAdapterNames, &FAdapterDescriptions, Error);
    FLastError = Error;
    return Count > 0;
}

void TZniffer::SelectAdapter(int Index)
{
    if (Index == FAdapterIndex || Index >= FAdapterNames.size())
        return;
    Stop();
    FAdapterIndex = Index < 0 ? -1 : Index;
}

void TZniffer::SelectAdapterByDescription(const QString &Text)
{
    const QString Description = Text.left(ShortStringLength);
    if (SelectedAdapterDescription() == Description)
        return;
    int Found = -1;
    for (int I = 0; I < FAdapterDescriptions.size(); ++I) {
        if (FAdapterDescriptions.at(I).compare(Description, Qt::CaseInsensitive) == 0) {
            Found = I;
            break;
        }
    }
    SelectAdapter(Found);
}

bool TZniffer::Start(int SnapLen, int Timeout)
{
    if (FActive || FCaptureHandle) {
        FLastError = QStringLiteral("Snooping already activated");
        return false;
    }
    if (!OnFrame) {
        FLastError = QStringLiteral("No Packet Read Callback function assigned");
        return false;
    }
    if (FAdapterIndex < 0) {
        FLastError = QStringLiteral("Not select adapter");
        return false;
    }

    QString Error;
    int SystemError = 0;
    FCaptureHandle = CaptureOpen(FAdapterNames.at(FAdapterIndex), SnapLen, true, Error, &SystemError);
    FLastError = Error;
    FLastSystemError = SystemError;
    if (!FCaptureHandle)
        return false;

    FReaderThread = std::make_unique<TZnifferThread>(this, FCaptureHandle.get(), Timeout);
    const quint64 Serial = ++FThreadSerial;
    FEndNotified = false;
    // finished is emitted on the reader thread; the notification runs here, queued.
    connect(FReaderThread.get(), &QThread::finished, this, [this, Serial] { ThreadTerminated(Serial); },
            Qt::QueuedConnection);
    FReaderThread->start();
    FActive = true;
    return true;
}

bool TZniffer::Stop()
{
    if (!FActive) {
        FLastError.clear();
        // The reader may have ended on its own (its frame handler failed): the thread
        // and the adapter are still held and would block every later Start.
        if (FReaderThread)
            ReleaseCapture();
        return true;
    }
    if (!FReaderThread) {
        FLastError = QStringLiteral("No thread to stop");
        return false;
    }
    FLastError.clear();
    ReleaseCapture();
    return true;
}

void TZniffer::ReleaseCapture()
{
    FReaderThread->requestInterruption();
    FReaderThread->Join();
    // The queued end notification may not have run yet (Stop runs inside an event
    // handler, or there is no event loop): run it now; the queued one is then ignored.
    ThreadTerminated(FThreadSerial);
    FReaderThread.reset();
    CaptureClose(FCaptureHandle);
}

void TZniffer::ThreadTerminated(quint64 Serial)
{
    if (Serial != FThreadSerial || FEndNotified)
        return;
    FEndNotified = true;
    FActive = false;
}

void TZniffer::RelayFrame(void *UserData, const uint8_t *Header, const uint8_t *Frame)
{
    const TZniffer *Self = static_cast<const TZniffer *>(UserData);
    Self->OnFrame(Frame, uint16_t(BpfWireLength(Header) & 0xFFFF), BpfCapturedLength(Header));
}

QString TZniffer::LastError() const
{
    return FLastError;
}

int TZniffer::LastSystemError() const
{
    return FLastSystemError;
}

QString TZniffer::DefaultAdapterName() const
{
    if (FAdapterNames.isEmpty())
        return {};
    QString Dropped;
    return CaptureDefaultAdapter(Dropped);
}

QString TZniffer::DefaultAdapterDescription() const
{
    const QString Name = DefaultAdapterName();
    if (Name.isEmpty())
        return {};
    for (int I = 0; I < FAdapterNames.size(); ++I) {
        if (FAdapterNames.at(I).compare(Name, Qt::CaseInsensitive) == 0)
            return I < FAdapterDescriptions.size() ? FAdapterDescriptions.at(I) : QString();
    }
    return {};
}

QString TZniffer::SelectedAdapterName() const
{
    if (FAdapterIndex < 0 || FAdapterIndex >= FAdapterNames.size())
        return {};
    return FAdapterNames.at(FAdapterIndex).left(ShortStringLength);
}

QString TZniffer::SelectedAdapterDescription() const
{
    // The driver may list fewer descriptions than names.
    if (FAdapterIndex < 0 || FAdapterIndex >= FAdapterNames.size() || FAdapterIndex >= FAdapterDescriptions.size())
        return {};
    return FAdapterDescriptions.at(FAdapterIndex).left(ShortStringLength);
}

void TZniffer::GetAdapterMAC(uint8_t Mac[6])
{
    std::memset(Mac, 0, 6);
    if (FAdapterIndex < 0 || !FCaptureHandle)
        return;
    QString Error;
    CaptureAdapterMAC(FCaptureHandle.get(), Error, Mac);
    FLastError = Error;
}

uint32_t TZniffer::GetAdapterIP()
{
    if (FAdapterIndex < 0 || !FCaptureHandle)
        return 0;
    IPAddrArray Addresses;
    IPAddrArray Netmasks;
    IPAddrArray Broadcasts;
    QString Error;
    const int Count = CaptureAdapterAddresses(SelectedAdapterName(), Addresses, Netmasks, Broadcasts, Error);
    FLastError = Error;
    return Count > 0 ? Addresses.front() : 0;
}

bool TZniffer::SendFrame(const uint8_t *Bytes, int Length)
{
    if (!FCaptureHandle || !Bytes || Length < 0 || !LoadPacketDriver())
        return false;
    const TPacketDriver &Driver = PacketDriver();
    ZorvPacketObject *Packet = Driver.PacketAllocatePacket();
    if (!Packet)
        return false;
    // The driver only reads a packet it sends.
    Driver.PacketInitPacket(Packet, const_cast<uint8_t *>(Bytes), uint32_t(Length));
    const bool Sent = Driver.PacketSendPacket(FCaptureHandle->Adapter, Packet, 1) != 0;
    Driver.PacketFreePacket(Packet);
    return Sent;
}

const QStringList &TZniffer::AdapterNames() const
{
    return FAdapterNames;
}

const QStringList &TZniffer::AdapterDescriptions() const
{
    return FAdapterDescriptions;
}

int TZniffer::AdapterIndex() const
{
    return FAdapterIndex;
}

bool TZniffer::Active() const
{
    return FActive;
}
