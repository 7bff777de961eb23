/////////////////////////////////////////////////////////////////////////////
// Name:        link/LinkSearch.h
// Purpose:     Finding the logger over ports and rates; the reply watchdog
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <cstdint>

/// Forgets what a search found out (its phase, a port refused for lack of permission).
void ResetSearchState();

/// One step of the device search: at most one probe, then either found, given up,
/// or the search timer re-armed for the next step.
void SearchStep();

/// A reconnection's try on @a port at the rate of @a rateIndex, sharing the search's connect
/// step: the receive thread tries to open the port once (an unplugged adapter fails at
/// once); once it has, the observer hears Opened and the connect conversation follows, as
/// after a search. A port that does not open is reported to the observer as lost
/// (LinkLoss::PortWontOpen). False when the receive thread could not be started (the link
/// is dropped to LINK_LOST).
bool ReconnectTry(int32_t port, int32_t rateIndex);

/// replyTimer tick: keeps a slowly arriving reply alive, or drops the link: when nothing
/// came, or when what comes can no longer answer the step (ObslugaUART::InputMayStillAnswer).
void ReplyWatchdog();

/// The line that a failed search adds to its message when a port was refused for lack
/// of permission (UTF-8).
const char* PermissionHint();

/// True when a probe reply counts as the logger's: it starts with "OK".
bool IsProbeAnswer(const uint8_t* reply, uint16_t count);
