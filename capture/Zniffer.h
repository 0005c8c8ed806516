// The capture engine: the one object through which the application captures and
// sends raw Ethernet frames on the selected adapter.
//
// Threads: every member function runs on the thread that owns the engine (the UI
// thread). While capturing, a reader thread (TZnifferThread) runs the read loop and
// calls OnFrame for each captured frame; it touches only the capture handle's read
// state and OnFrame, and it never waits for the UI thread. Stop (and everything that
// passes through it: SelectAdapter, destruction) waits for the reader to end, so
// OnFrame must never call them. The engine takes no lock.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

struct TCaptureHandle;
class TZnifferThread;

// The frame's first byte, the low 16 bits of the record's wire length, and the bytes
// actually present (never more than the snap length): a handler must not read past
// Captured. The bytes lie in the capture buffer and are valid only during the call.
using TFrameEvent = std::function<void(const uint8_t *Frame, uint16_t Length, uint32_t Captured)>;

class TZniffer : public QObject
{
    Q_OBJECT

public:
    // Lists the adapters at once; the lists are never filled again.
    explicit TZniffer(QObject *parent = nullptr);
    // Stops capture first.
    ~TZniffer() override;

    void SelectAdapter(int Index);
    void SelectAdapterByDescription(const QString &Text);
    bool Start(int SnapLen, int Timeout);
    bool Stop();

    QString LastError() const;
    // The system's error number behind the last failed open (EPERM: the program lacks
    // CAP_NET_RAW), 0 when the last open succeeded or none failed.
    int LastSystemError() const;

    QString DefaultAdapterName() const;
    QString DefaultAdapterDescription() const;
    QString SelectedAdapterName() const;
    QString SelectedAdapterDescription() const;

    void GetAdapterMAC(uint8_t Mac[6]);
    // First octet in the lowest byte; 0 when not capturing or the adapter has none.
    uint32_t GetAdapterIP();
    bool SendFrame(const uint8_t *Bytes, int Length);

    const QStringList &AdapterNames() const;
    const QStringList &AdapterDescriptions() const;
    int AdapterIndex() const;
    bool Active() const;

    // Assigned before the first Start and left assigned; called on the reader thread.
    TFrameEvent OnFrame;

private:
    friend class TZnifferThread;

    bool ListAdapters();
    void ThreadTerminated(quint64 Serial);
    void ReleaseCapture();
    static void RelayFrame(void *UserData, const uint8_t *Header, const uint8_t *Frame);

    std::unique_ptr<TCaptureHandle> FCaptureHandle;
    QStringList FAdapterNames;
    QStringList FAdapterDescriptions;
    int FAdapterIndex = -1;
    std::unique_ptr<TZnifferThread> FReaderThread;
    bool FActive = false;
    QString FLastError;
    int FLastSystemError = 0;
    // Which reader the pending end notification belongs to, and whether it already
    // ran: Stop may have to run it itself before the queued one arrives.
    quint64 FThreadSerial = 0;
    bool FEndNotified = true;
};
