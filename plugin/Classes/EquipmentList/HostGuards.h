#pragma once
#include "Classes/Attributes/HostGuards.h"
