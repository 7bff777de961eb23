/////////////////////////////////////////////////////////////////////////////
// Name:        link/PortMap.h
// Purpose:     Which device stands for COM n
/////////////////////////////////////////////////////////////////////////////
//
// The program numbers its ports COM1..COM254. PortDevicePath() turns a number
// into a device path:
//
// * If the folder "porty" exists in portMapDir (the start-up working
//   directory), it is the whole map: COM n is "<dir>/porty/comN" (N decimal,
//   e.g. porty/com5, porty/com123) when that entry exists, normally a symlink
//   to a device or a pseudo-terminal:
//       mkdir porty && ln -s /dev/ttyUSB0 porty/com3
//   A number without an entry has no port.
//
// * Otherwise a fixed table maps the numbers onto the usual Linux devices:
//
//       COM1   .. COM32    /dev/ttyS0    .. /dev/ttyS31     (on-board UARTs)
//       COM33  .. COM96    /dev/ttyUSB0  .. /dev/ttyUSB63   (USB serial adapters)
//       COM97  .. COM160   /dev/ttyACM0  .. /dev/ttyACM63   (USB CDC-ACM devices)
//       COM161 .. COM192   /dev/rfcomm0  .. /dev/rfcomm31   (Bluetooth serial)
//       COM193 .. COM254   no port
//
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <string>

/// Directory in which the folder "porty" is looked for; empty means the
/// current working directory. The program sets it to its start-up directory.
extern std::string portMapDir;

/// The device path of COM @a port, or an empty string when the number has no port.
std::string PortDevicePath(unsigned port);
