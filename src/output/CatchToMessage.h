#pragma once
#include "output/OutputTexts.h"

#include <exception>

// Runs Work and hands the message of anything it throws to Report (a fixed text for what is
// not an exception object): the output threads report failures instead of ending.
template <class Work, class OnError> void CatchToMessage(Work&& W, OnError&& Report) {
    try {
        W();
    } catch (const std::exception& e) {
        Report(e.what());
    } catch (...) {
        Report(LowLVPCMText::UnknownError);
    }
}
