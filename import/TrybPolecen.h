/////////////////////////////////////////////////////////////////////////////
// Name:        import/TrybPolecen.h
// Purpose:     File commands of the logger's card
/////////////////////////////////////////////////////////////////////////////
#pragma once

class TrybPolecen
{
public:
    virtual ~TrybPolecen() = default;

    /// Works through the file conversation script with one reply line.
    void RunFileSequence(const char* line);
};
