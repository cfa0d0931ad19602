// Everything of the host's interface that the plug-in uses.
#pragma once

#include "acap.h"
#include "acdb.h"
#include "aced.h"
#include "acrx.h"
#include "acstring.h"
#include "adesk.h"
#include "adsrb.h"
#include "dbents.h"
#include "gegeom.h"
