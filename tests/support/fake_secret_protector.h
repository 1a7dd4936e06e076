#pragma once
// A secret protector for tests: reversible without a key, detects alteration, and can be told to
// fail so that callers' handling of an unusable protector can be checked.

#include "platform/secret_protector.h"

class FakeSecretProtector : public SecretProtector {
public:
    bool failSeal = false;
    bool failOpen = false;
    std::optional<QByteArray> seal(const QByteArray& clear) override;
    std::optional<QByteArray> open(const QByteArray& sealed) override;
};
