/*
 * Appends one line of text to a single list for each drawing call: a verb, a space, then the
 * arguments. Colours become words and points become "x,y", so a test compares strings, either the
 * whole list in call order or the arguments of one verb picked out of it.
 */
#pragma once
// A canvas that writes down what is drawn on it, one line of text per call, for tests that
// check the drawing logic without a GUI.
#include "audio/TCanvas.h"
#include <string>
#include <vector>

class TRecordingCanvas : public TCanvas {
public:
    std::vector<std::string> Calls;

    void SetBrushColor(TColor Color) override { Calls.push_back("brush " + Name(Color)); }
    void SetPenColor(TColor Color) override { Calls.push_back("pen " + Name(Color)); }
    void SetPenMode(TPenMode Mode) override {
        Calls.push_back(Mode == TPenMode::Xor ? "mode xor" : "mode copy");
    }
    void FillRect(const TRect& R) override {
        Calls.push_back("fill " + Pt(R.Left, R.Top) + "," + Pt(R.Right, R.Bottom));
    }
    void MoveTo(int32_t X, int32_t Y) override { Calls.push_back("move " + Pt(X, Y)); }
    void LineTo(int32_t X, int32_t Y) override { Calls.push_back("line " + Pt(X, Y)); }
    void Polygon(std::span<const TPoint> Points) override {
        // An empty span records the bare word, which Only leaves out because it looks for the word
        // with a space after it.
        std::string s = "polygon";
        for (const TPoint& p : Points)
            s += " " + Pt(p.X, p.Y);
        Calls.push_back(s);
    }

    // The arguments of the calls named Name, in order.
    std::vector<std::string> Only(const std::string& Name) const {
        std::vector<std::string> out;
        // The space is part of the match, so a verb that merely begins with Name is not taken.
        // With "mode", the line "mode xor" yields "xor".
        for (const auto& c : Calls)
            if (c.rfind(Name + " ", 0) == 0) out.push_back(c.substr(Name.size() + 1));
        return out;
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
        // Colours without a case share this word, so the recorded lines cannot tell two of them
        // apart.
        return "other";
    }

private:
    static std::string Pt(int32_t X, int32_t Y) {
        return std::to_string(X) + "," + std::to_string(Y);
    }
};
