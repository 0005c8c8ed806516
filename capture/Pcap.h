// The capture adapter layer: opens an adapter for capture, walks the driver's
// capture buffer record by record, closes the adapter, lists the adapters and
// queries an adapter's IPv4 addresses and MAC address.
//
// Nothing here throws: failures come back as an empty, 0, -1 or false result with
// an error text. CaptureRead runs on the reader thread only and alone uses the
// handle's read state (Packet, Buffer, ResumeAt, Remaining, ErrorText); everything
// else runs on the UI thread. CaptureAdapterMAC may use the handle's adapter while
// the reader waits in a receive on it: the driver allows that.
#pragma once

#include "driver/ZorvPacket.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

// An open adapter. CaptureOpen makes it, the caller owns it until CaptureClose.
struct TCaptureHandle
{
    ZorvAdapter *Adapter = nullptr;
    ZorvPacketObject *Packet = nullptr; // receive packet object, bound to Buffer
    int32_t SnapLen = 0;
    int32_t LinkType = 0;
    int32_t BufferSize = 0;
    std::unique_ptr<uint8_t[]> Buffer;
    int32_t ResumeAt = 0;  // offset in Buffer of the first record not yet delivered
    int32_t Remaining = 0; // bytes of records from ResumeAt not yet delivered; 0 = none
    QString ErrorText;     // the last read failure
};

// IPv4 addresses, each holding its four octets in network order in memory.
using IPAddrArray = std::vector<uint32_t>;

// Called once per record, in buffer order, on the thread that runs CaptureRead.
// Header and Frame point into the capture buffer; the record's header fields have
// been checked: the captured bytes lie wholly inside the buffer.
using TCaptureCallback = void (*)(void *UserData, const uint8_t *Header, const uint8_t *Frame);

// Byte offsets of a capture record's header fields (little-endian).
constexpr int BpfCapturedLengthOffset = 8;
constexpr int BpfWireLengthOffset = 12;
constexpr int BpfHeaderLengthOffset = 16;
// A record's header must at least hold the fields read from it.
constexpr int BpfMinHeaderLength = BpfHeaderLengthOffset + 2;

uint32_t BpfCapturedLength(const uint8_t *Header);
uint32_t BpfWireLength(const uint8_t *Header);

// The operating system family test behind IsOldNtDriver. On Linux it answers "not
// the NT family"; tests may replace it (nullptr restores it).
using TOsFamilyTest = bool (*)();
void SetOsFamilyTest(TOsFamilyTest Test);

// True for an old NT driver: adapter names in UTF-16 and 48-byte net-info entries.
bool IsOldNtDriver();

// SystemError, when given, receives the driver's system error behind a failure
// (0 when it tells none); it is left alone on success, like ErrorText.
std::unique_ptr<TCaptureHandle> CaptureOpen(const QString &AdapterName, int32_t SnapLen, bool Promiscuous,
                                            QString &ErrorText, int *SystemError = nullptr);
// Records delivered, or -1 with the handle's ErrorText set. MaxFrames 0 or less:
// every record of the receive.
int CaptureRead(TCaptureHandle *Handle, int32_t MaxFrames, TCaptureCallback Callback, void *UserData);
void CaptureClose(std::unique_ptr<TCaptureHandle> &Handle);

// Number of names; Names and Descriptions run parallel, Descriptions may be shorter.
int CaptureAdapterList(QStringList *Names, QStringList *Descriptions, QString &ErrorText);
QString CaptureDefaultAdapter(QString &ErrorText);
int CaptureAdapterAddresses(const QString &AdapterName, IPAddrArray &Addresses, IPAddrArray &Netmasks,
                            IPAddrArray &Broadcasts, QString &ErrorText);
void CaptureAdapterMAC(TCaptureHandle *Handle, QString &ErrorText, uint8_t Mac[6]);
