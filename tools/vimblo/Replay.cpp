#include "records/Error.h"
#include "tools/vimblo/Commands.h"

namespace vimblo {

int ReplayCommand(const Args&) { throw VimbloError("replay is not built yet"); }

}  // namespace vimblo
