/*
 * Constructs a body from one volume or several, reading neither argument.
 */
#include "zelPBody.h"

CZelPBody::CZelPBody(CZelPVolume* volume) {}

CZelPBody::CZelPBody(T_ZELArray<CZelPVolume*>& volumes) {}

CZelPBody::~CZelPBody() = default;
