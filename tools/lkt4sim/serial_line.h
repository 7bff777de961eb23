// Name:        serial_line.h
// Purpose:     The simulator's end of the line: a pty master or a real serial device
// ============================================================================

#pragma once

#include <memory>
#include <string>

namespace lkt4sim
{

/// The far end's port as the simulator last saw it.
struct PeerState
{
    bool open = true;           ///< someone holds the port now
    bool closedSince = false;   ///< it was closed since the last look, perhaps opened again
};

class SerialLine
{
public:
    virtual ~SerialLine() = default;

    /// The port the program opens: the pty slave, or the device itself.
    virtual const std::string& Path() const = 0;
    /// Non-blocking descriptor to read, write and poll.
    virtual int Fd() const = 0;
    /// Whether the far end has the port open, and whether it closed it meanwhile. A real
    /// device cannot tell, and says open.
    virtual PeerState Peer() = 0;
    /// Readable when the far end opens or closes the port; -1 when that cannot be watched.
    virtual int EventFd() const { return -1; }
    /// The rate the far end set on the port, 0 when it is not a standard rate.
    virtual int PeerRate() = 0;
    /// Drops what was sent to the far end but not read before it closed.
    virtual void DiscardPeerInput() {}
};

std::unique_ptr<SerialLine> OpenPtyLine(int rate, std::string& error);
std::unique_ptr<SerialLine> OpenDeviceLine(const std::string& path, int rate, std::string& error);

} // namespace lkt4sim
