/////////////////////////////////////////////////////////////////////////////
// Name:        charts/Wykresy.h
// Purpose:     The line chart of the eight thermometers
/////////////////////////////////////////////////////////////////////////////
#pragma once

class wxDC;

class Wykresy
{
public:
    virtual ~Wykresy() = default;

    /// Draws the whole chart onto dc, whose size is chartPanel's client size.
    void DrawChart(wxDC& dc);
};
