#include "kesta/app/program_runner.h"

#include <exception>

#include "kesta/core/stop.h"

namespace kesta {

int runProgram(const std::function<int()>& body, const ProgramStreams& streams, const std::string& dataFileNote) {
  std::ostream& out = *streams.out;
  std::ostream& err = *streams.err;
  try {
    return body();
  } catch (const ProgramStop& stop) {
    out.flush();
    return stop.exitStatus();
  } catch (const DataFileError& error) {
    out.flush();
    err << error.what() << '\n';
    if (!dataFileNote.empty()) err << dataFileNote << '\n';
    return kDataFileErrorExitStatus;
  } catch (const OutputFileError& error) {
    out.flush();
    err << error.what() << '\n';
    return kDataFileErrorExitStatus;
  } catch (const std::exception& error) {
    out.flush();
    err << "Error: " << error.what() << '\n';
    return kUnexpectedErrorExitStatus;
  }
}

}  // namespace kesta
