/*
 * Defines the volume's constructor and destructor out of line, both defaulted.
 */
#include "zelPVolume.h"

CZelPVolume::CZelPVolume() = default;

CZelPVolume::~CZelPVolume() = default;
