/*
 * Runs a program body and turns whatever it throws into an exit status, with a message on the
 * error stream. runProgramWithData picks the data directory first. For the working directory's
 * default it hands the body the default run context; otherwise it builds a RunContext on the
 * chosen path and adds a note naming that directory to data-file errors.
 */
#include "kesta/app/program_runner.h"

#include <exception>

#include "kesta/core/kesta_error.h"
#include "kesta/core/stop.h"
#include "kesta/context/run_context.h"

namespace kesta {

int runProgram(const std::function<int()>& body, const ProgramStreams& streams, const std::string& dataFileNote) {
  std::ostream& out = *streams.out;
  std::ostream& err = *streams.err;
  try {
    return body();
  } catch (const ProgramStop& stop) {
    // Each handler flushes standard output first, so the output the run already wrote comes before
    // the error text.
    out.flush();
    return stop.exitStatus();
  } catch (const DataFileError& error) {
    out.flush();
    err << error.what() << '\n';
    if (!dataFileNote.empty()) err << dataFileNote << '\n';
    return exit_status::kBadDataOrInput;
  } catch (const OutputFileError& error) {
    out.flush();
    err << error.what() << '\n';
    return exit_status::kBadDataOrInput;
  } catch (const KestaError& error) {
    out.flush();
    err << "Error: " << error.what() << '\n';
    // The status follows the error's code, so different KestaErrors can end with different
    // statuses.
    return exit_status::exitStatusForErrorCode(error.code());
  } catch (const std::exception& error) {
    out.flush();
    err << "Error: " << error.what() << '\n';
    return exit_status::kInternalFault;
  }
}

int runProgramWithData(const std::function<int(RunContext& context)>& body, const ProgramStreams& streams) {
  return runProgramWithData(chooseDataDirectory(), body, streams);
}

int runProgramWithData(const DataDirectoryChoice& data, const std::function<int(RunContext& context)>& body,
                       const ProgramStreams& streams) {
  const bool defaultData = data.source == DataDirectorySource::kWorkingDirectory;
  // The working directory's KESTA/files/ needs no note: the file errors
  // name it already.
  const std::string note = defaultData ? std::string() : describeDataDirectory(data);
  return runProgram(
      [&] {
        if (defaultData) return body(defaultRunContext());
        // This context exists only for the duration of the body's call.
        RunContext context(*streams.out, data.path);
        return body(context);
      },
      streams, note);
}

}  // namespace kesta
