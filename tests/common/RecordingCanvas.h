#pragma once
// A canvas that keeps what was drawn on it as text, one call a line, for tests that check
// the drawing logic without a GUI.
#include "audio/TCanvas.h"
#include <sstream>
#include <string>
#include <vector>

class TRecordingCanvas : public TCanvas {
public:
    std::vector<std::string> Calls;

    void SetBrushColor(TColor c) override { Add("brush", Hex(c)); }
    void SetPenColor(TColor c) override { Add("pen", Hex(c)); }
    void SetPenMode(TPenMode m) override { Add("mode", m == TPenMode::Xor ? "xor" : "copy"); }
    void FillRect(const TRect& r) override { Add("fill", Rect(r)); }
    void MoveTo(int32_t x, int32_t y) override { Add("move", Pt(x, y)); }
    void LineTo(int32_t x, int32_t y) override { Add("line", Pt(x, y)); }
    void Polygon(std::span<const TPoint> p) override {
        std::string s;
        for (const auto& q : p) s += (s.empty() ? "" : " ") + Pt(q.X, q.Y);
        Add("polygon", s);
    }

    // The calls whose name is Name, with their arguments.
    std::vector<std::string> Only(const std::string& Name) const {
        std::vector<std::string> out;
        for (const auto& c : Calls)
            if (c.rfind(Name + " ", 0) == 0) out.push_back(c.substr(Name.size() + 1));
        return out;
    }

private:
    void Add(const std::string& Name, const std::string& Args) { Calls.push_back(Name + " " + Args); }
    static std::string Pt(int32_t x, int32_t y) {
        return std::to_string(x) + "," + std::to_string(y);
    }
    static std::string Rect(const TRect& r) { return Pt(r.Left, r.Top) + "-" + Pt(r.Right, r.Bottom); }
    static std::string Hex(TColor c) {
        std::ostringstream o;
        o << std::hex << static_cast<uint32_t>(c);
        return o.str();
    }
};
