#pragma once
// Whether a document's tracks may change now. The view's worker reads them between the
// document's changes; a track asks its gate before anything it holds changes, so that a change
// made outside the document's one way in is caught where it is made.

class TTrackGate {
public:
    // Thread: GUI.
    virtual bool MayChange() const = 0;

protected:
    ~TTrackGate() = default;
};
