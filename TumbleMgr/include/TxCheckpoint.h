// A camera checkpoint as far as its level uses it: a world object (hint 0x100) with a one-byte
// key. Letters and digits are keys ("A".."Z", "0".."9"; a lower-case letter is kept upper-case),
// 0 is none and 255 marks the overhead view. The name follows the key.
#pragma once

#include "TxWorldObject.h"

constexpr std::uint32_t TX_HINT_CHECKPOINT = 0x100;

class TX_API CTxCheckpoint : public CTxWorldObject
{
public:
    explicit CTxCheckpoint(unsigned char key = 0);

    unsigned char GetKey() const { return m_nKey; }
    void SetKey(unsigned char key);
    // "A".."Z" or "0".."9".
    static bool IsValidKey(unsigned char key);

private:
    unsigned char m_nKey = 0;
};
