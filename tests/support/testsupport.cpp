// Shared test helpers.

#include "support/waitbounds.h"

namespace qm::test {

qint64 generousBound(int timeoutMs)
{
    static const double scale = [] {
        bool ok = false;
        const double s = qEnvironmentVariable("QM_TEST_TIMEOUT_SCALE").toDouble(&ok);
        return ok && s > 0 ? s : 3.0;
    }();
    return qint64(timeoutMs * scale);
}

} // namespace qm::test
