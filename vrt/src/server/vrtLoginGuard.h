// Internal: what keeps password guessing from costing the server its processors or its players
// their logins.
//
// Guesses: each login takes a token on arrival, before anything is hashed, from the bucket of
// its name (in its zone) and its peer address; a right password gives it back. Once that
// bucket is empty, logins of that name from that address are refused for the rate (never as a
// wrong password) until it refills. Failures of other names or from other addresses never
// refuse a login, so nobody can lock an account from elsewhere, and players sharing an
// address are not refused for each other's typing.
//
// Password checks run a bounded number at a time, server-wide. Logins wait for their turn first
// come first served in three ranks: addresses with a right login in the last hour, then those
// without recent failures, then the others. The waiting checks are bounded per address and in
// total; beyond, the latest waiting login of a lower rank gives way, or else the login is
// refused as busy at once. A check whose peer has gone leaves the line without being run.
//
// Threads: every function may be called from any session thread; one lock (leaf) guards the
// buckets, another (leaf) the line of checks.
#pragma once

#include <cstdint>
#include <functional>

#include "CVRTString.h"

// Why a login got no password check.
enum class VrtLoginRefusal
{
    None,
    TooManyFailures, // this name from this address failed too often lately
    Busy,            // too many checks wait already, from this address or in all
    PeerGone,        // the peer closed its connection while the check waited
};

// One login's hold on the guard, from its arrival until it is answered. Not shared between
// threads.
class CVRTLoginAttempt
{
public:
    // Takes the attempt's token from its buckets at once. Refused() then says whether the name
    // may be tried from this address at all.
    CVRTLoginAttempt(uint32_t address, const void* zone, const CVRTString& name);
    // Gives up a turn still held (and wakes the next in line).
    ~CVRTLoginAttempt();
    CVRTLoginAttempt(const CVRTLoginAttempt&) = delete;
    CVRTLoginAttempt& operator=(const CVRTLoginAttempt&) = delete;

    VrtLoginRefusal Refused() const { return m_refusal; }
    // Waits in line for a password check; peerGone is asked now and then while waiting. None
    // once the turn is held: the password checks of this thread then run without waiting again
    // until the attempt ends.
    VrtLoginRefusal WaitForTurn(const std::function<bool()>& peerGone);
    // The password was right: the tokens taken on arrival go back. When WaitForTurn refuses,
    // the name's token goes back by itself (the password was not looked at), the address's
    // not: an address whose checks never run keeps counting as one with failures.
    void Succeeded();

    struct Line;

private:
    void GiveBack(bool alsoAddress);

    uint32_t m_address;
    uint64_t m_nameKey;
    int m_rank = 0; // its place in the line: a right login lately, no failures lately, other
    bool m_tookToken = false;
    bool m_holdsTurn = false;
    VrtLoginRefusal m_refusal = VrtLoginRefusal::None;
};

// Forgets every bucket (the library's teardown).
void vrtLoginForgetAll();

// Held while one password is hashed outside a login's turn: waits while the bound of concurrent
// checks is reached. Inside a turn (CVRTLoginAttempt::WaitForTurn) it takes nothing more.
class CVRTPasswordCheckSlot
{
public:
    CVRTPasswordCheckSlot();
    ~CVRTPasswordCheckSlot();
    CVRTPasswordCheckSlot(const CVRTPasswordCheckSlot&) = delete;
    CVRTPasswordCheckSlot& operator=(const CVRTPasswordCheckSlot&) = delete;

private:
    bool m_taken = false;
};
