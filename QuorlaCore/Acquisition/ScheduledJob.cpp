/*
 * Runs a service-manager command through the given CommandRunner and turns any non-zero exit into
 * a DataError that carries its standard error text.
 */
#include "Acquisition/ScheduledJob.hpp"

#include "Store/DataError.hpp"

namespace quorla {

void runRegistrationCommand(CommandRunner& runner, const std::string& program,
                            const std::vector<std::string>& arguments) {
    const auto result = runner.run(program, arguments);
    if (result.exitStatus != 0)
        throw DataError::invalid("The system could not register the background refresh: " + result.standardError);
}

} // namespace quorla
