#include "document/COrvixD4ServerDoc.h"
