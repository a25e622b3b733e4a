/*
 * Overrides the drawing calls of TCanvas so that each appends one string to Calls, in the order
 * they arrive, and a test can compare a whole drawing with a list of expected lines. Nothing is
 * drawn, and Calls keeps growing until its user clears it. Both colour setters go through Name, so
 * expected lines use words instead of colour values.
 */
#pragma once
// A canvas that writes down what is drawn on it, one line of text per call.
#include "audio/TCanvas.h"
#include <string>
#include <vector>

namespace edittest {

class RecordingCanvas : public TCanvas {
public:
    std::vector<std::string> Calls;

    void SetBrushColor(TColor Color) override { Calls.push_back("brush " + Name(Color)); }
    void SetPenColor(TColor Color) override { Calls.push_back("pen " + Name(Color)); }
    void SetPenMode(TPenMode Mode) override {
        // Any mode other than Xor is written as copy.
        Calls.push_back(Mode == TPenMode::Xor ? "mode xor" : "mode copy");
    }
    void FillRect(const TRect& R) override {
        Calls.push_back("fill " + std::to_string(R.Left) + "," + std::to_string(R.Top) + "," +
                        std::to_string(R.Right) + "," + std::to_string(R.Bottom));
    }
    void MoveTo(int32_t X, int32_t Y) override {
        Calls.push_back("move " + std::to_string(X) + "," + std::to_string(Y));
    }
    void LineTo(int32_t X, int32_t Y) override {
        Calls.push_back("line " + std::to_string(X) + "," + std::to_string(Y));
    }
    void Polygon(std::span<const TPoint> Points) override {
        std::string s = "polygon";
        for (const TPoint& p : Points)
            s += " " + std::to_string(p.X) + "," + std::to_string(p.Y);
        Calls.push_back(s);
    }

    static std::string Name(TColor Color) {
        switch (Color) {
        case clBlack:
            return "black";
        case clWhite:
            return "white";
        case clYellow:
            return "yellow";
        case clAqua:
            return "aqua";
        case clRed:
            return "red";
        case clBtnFace:
            return "face";
        case clBtnShadow:
            return "shadow";
        }
        // Colours without a case above share this word, so the recorded lines cannot tell them
        // apart.
        return "other";
    }
};

} // namespace edittest
