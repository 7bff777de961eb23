/////////////////////////////////////////////////////////////////////////////
// Name:        charts/ChartView.cpp
// Purpose:     The horizontal axis of the chart: rows or time, all of it or a zoom
/////////////////////////////////////////////////////////////////////////////

#include "charts/ChartView.h"

#include <algorithm>
#include <cmath>

#include "charts/ChartTime.h"

namespace
{

// Round steps: 1, 2, 5 times a power of ten, the first at least `minimum`.
double RoundRowStep(double minimum)
{
    // Tries 1, 2, 5, then 10, 20, 50 and so on. A minimum of 37 gives 50, and any minimum at or
    // below 1 gives 1.
    double decade = 1;
    for (;;)
    {
        for (const double m : {1.0, 2.0, 5.0})
            if (m * decade >= minimum)
                return m * decade;
        decade *= 10;
    }
}

double RoundTimeStep(double minimum)
{
    static const double STEPS[] = {1,   2,    5,    10,   15,    30,    60,    120,  300,
                                   600, 900,  1800, 3600, 7200, 10800, 21600, 43200, DAY_SECONDS};
    for (const double step : STEPS)
        if (step >= minimum)
            return step;
    // Past one day the step rounds up to whole days: a minimum of 100000 s gives 172800, two days.
    return std::ceil(minimum / DAY_SECONDS) * DAY_SECONDS;
}

// The first line on a multiple of the step at or before the stretch; the step grows
// until the stretch ends within the lines.
template <typename NextStep>
HorizontalScale FitSpan(AxisSpan span, int colLines, NextStep&& nextStep)
{
    HorizontalScale scale;
    const int lines = std::max(colLines, 1);
    // The first guess spreads the stretch's length over the lines. An empty or reversed stretch
    // starts from the smallest step.
    double step = nextStep(std::max(span.Length(), 0.0) / lines);
    for (;;)
    {
        // Flooring the origin to a multiple of the step can push the stretch's end past the last
        // line. Span 95..195 over 10 lines first tries step 10 with origin 90, but 195 - 90 = 105
        // > 100. The step then grows to 20 with origin 80, and 115 fits in 200.
        scale.origin = std::floor(span.begin / step) * step;
        if (span.end - scale.origin <= step * lines)
            break;
        // The factor 1.0001 makes nextStep return the next larger round step instead of the same
        // one again.
        step = nextStep(step * 1.0001);
    }
    scale.unitsPerLine = step;
    return scale;
}

AxisSpan Ordered(AxisSpan span)
{
    if (span.end < span.begin)
        std::swap(span.begin, span.end);
    return span;
}

// Kept within the data without changing its length (the length is below the data's).
AxisSpan Inside(AxisSpan span, AxisSpan data)
{
    // Shifts the span without shrinking it. This relies on its length being below the data's,
    // which ZoomTo ensures. For example, -3..7 in data 0..100 becomes 0..10.
    const double length = span.Length();
    if (span.begin < data.begin)
        span = {data.begin, data.begin + length};
    if (span.end > data.end)
        span = {data.end - length, data.end};
    return span;
}

} // namespace

HorizontalScale FullRowScale(int rowLines, int colLines, int rowCount)
{
    const RowAxis axis = ComputeRowAxis(rowLines, colLines, rowCount);
    HorizontalScale scale;
    scale.origin = 0;
    // Origin 0 with stepN rows per line reproduces ComputeRowAxis's placing of the whole table.
    scale.unitsPerLine = axis.stepN;
    scale.labels = axis.labels;
    return scale;
}

HorizontalScale ZoomRowScale(AxisSpan span, int colLines)
{
    HorizontalScale scale = FitSpan(span, colLines, RoundRowStep);
    if (colLines > 2)
        for (int k = 1; k < colLines - 1; k += 2)
            scale.labels.push_back(
                {k, std::to_string(static_cast<long long>(std::llround(scale.origin + scale.unitsPerLine * k)))});
    return scale;
}

HorizontalScale TimeScale(AxisSpan span, int colLines)
{
    HorizontalScale scale = FitSpan(span, colLines, RoundTimeStep);
    // A step of whole minutes drops the seconds from the labels: 30 s shows them, 60 s and 120 s
    // do not.
    const bool seconds = std::fmod(scale.unitsPerLine, 60.0) != 0;
    if (colLines > 2)
        for (int k = 1; k < colLines - 1; k += 2)
            scale.labels.push_back({k, FormatTimeOfDay(scale.origin + scale.unitsPerLine * k, seconds)});
    return scale;
}

ChartView ZoomTo(AxisSpan wanted, AxisSpan data)
{
    wanted = Ordered(wanted);
    data = Ordered(data);
    if (wanted.Length() < MIN_ZOOM_LENGTH)
    {
        // Widens about the middle: a wanted 5.0..5.5 becomes 4.25..6.25.
        const double middle = (wanted.begin + wanted.end) / 2;
        wanted = {middle - MIN_ZOOM_LENGTH / 2, middle + MIN_ZOOM_LENGTH / 2};
    }
    // A stretch at least as long as the data shows everything. This also guarantees Inside gets a
    // span shorter than the data.
    if (wanted.Length() >= data.Length())
        return ChartView{};
    return ChartView{true, Inside(wanted, data)};
}

ChartView ZoomAbout(const ChartView& view, AxisSpan data, double anchor, double factor)
{
    const AxisSpan shown = view.zoomed ? view.span : data;
    // The anchor keeps its share of the stretch. Shown 0..100 with anchor 20 and factor 0.8 gives
    // 4..84, so 20 is still 20% of the way in.
    anchor = std::clamp(anchor, shown.begin, shown.end);
    return ZoomTo({anchor - (anchor - shown.begin) * factor, anchor + (shown.end - anchor) * factor}, data);
}

ChartView PanBy(const ChartView& view, AxisSpan data, double delta)
{
    // In the full view there is nothing to pan, so the view comes back unchanged.
    if (!view.zoomed)
        return view;
    return ZoomTo({view.span.begin + delta, view.span.end + delta}, data);
}

ChartView FollowData(const ChartView& view, AxisSpan before, AxisSpan after, double kept)
{
    if (!view.zoomed)
        return view;
    AxisSpan span = view.span;
    // A zoom reaching the data's end moves by the end's move; any other zoom moves by kept. For
    // example, with before 0..1000 and after 0..1010, a zoom of 900..1000 becomes 910..1010.
    // ZoomTo then pulls the result inside after.
    const double shift = span.end >= before.end ? after.end - before.end : kept;
    span = {span.begin + shift, span.end + shift};
    return ZoomTo(span, after);
}
