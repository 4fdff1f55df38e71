#pragma once
// A link whose far end is the fuzzer: what the session writes goes nowhere.
#include "platform/dx/Play.h"

class FuzzLink : public platform::dx::TLink {
public:
    void Write(const QByteArray&) override {}
    void Close() override {}
};
