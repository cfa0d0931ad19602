// Everything of the host's interface that the plug-in uses.
#pragma once

#include "adesk.h"
#include "acstring.h"
#include "gegeom.h"
#include "acdb.h"
#include "dbents.h"
#include "adsrb.h"
#include "acrx.h"
#include "acap.h"
#include "aced.h"
