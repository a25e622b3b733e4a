// A deliberate violation for the layering check's own test: audio/ reaching into edit/ and Qt.
#pragma once
#include "edit/UPart.h"
#include <QString>
