/*
 * Defines the joint's constructor and destructor out of line, both defaulted.
 */
#include "zelPJoint.h"

CZelPJoint::CZelPJoint() = default;

CZelPJoint::~CZelPJoint() = default;
