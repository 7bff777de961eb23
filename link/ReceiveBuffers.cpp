/////////////////////////////////////////////////////////////////////////////
// Name:        link/ReceiveBuffers.cpp
// Purpose:     What the receive thread and the GUI thread hand each other
/////////////////////////////////////////////////////////////////////////////

#include "link/ReceiveBuffers.h"

std::mutex receiverMutex;
uint8_t rxRing[RX_RING_SIZE];
uint8_t* rxRead = rxRing;
std::atomic<uint8_t*> rxWrite{rxRing};
uint8_t txBuffer[TX_BUFFER_SIZE];
uint8_t* txStart = txBuffer;
uint8_t* txEnd = txBuffer;
std::atomic<bool> txPending{false};
long rxBeforeCommand = 0;
std::atomic<bool> portOpen{false};
std::atomic<bool> receiverRunning{false};
std::atomic<bool> inputNoticePending{false};
std::atomic<int> receiverOpenError{0};
