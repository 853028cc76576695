// Calls of the small API from several threads at once over one shared Data,
// each also spreading its own work over threads (as Python threads do with
// the GIL released): the results equal those of the calls made alone.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "kesta/api/kesta.h"

namespace {

namespace api = kesta::api;

std::vector<double> catalogueStates(const api::Data& data, const api::Catalogue& catalogue) {
  const std::vector<double> days = {0.0, 0.5, 1.0};
  std::vector<double> out(catalogue.size() * days.size() * 6);
  std::vector<api::Sgp4Status> status(catalogue.size());
  api::sgp4Catalogue(data, catalogue, days, api::Sgp4Times::DaysSinceEpoch, {"J2000", 72, 2}, out, status);
  for (double& v : out) {
    if (std::isnan(v)) v = 0.0;  // failed times compare equal as zero
  }
  return out;
}

std::vector<double> listStates(const api::Data& data) {
  std::vector<api::Satellite> list(2);
  for (std::size_t i = 0; i < list.size(); ++i) {
    list[i].epoch = api::Epoch::fromCalendar(2021, 3, 1, 0, 0, 0.0);
    list[i].elements = {6878.137 + 300.0 * static_cast<double>(i), 0.001, 97.4, 120.0, 90.0, 0.0};
    list[i].forces = api::ForceModelSettings::full(4);
  }
  const api::EpochGrid grid{list[0].epoch, 900.0, 5};
  std::vector<double> out(list.size() * grid.count * 6);
  std::vector<api::PredictionStatus> status(list.size());
  api::predictNumerical(data, list, grid, 2, out, status);
  return out;
}

TEST(ApiCallsOnThreads, EqualTheCallsMadeAlone) {
  const api::Data data = api::Data::open(KESTA_REPO_DIR "/KESTA/files/");
  const api::Catalogue catalogue = api::Catalogue::readFile(KESTA_TEST_FIXTURES "/tle/catalogue.tle");
  const std::vector<double> catalogueAlone = catalogueStates(data, catalogue);
  const std::vector<double> listAlone = listStates(data);
  std::vector<double> catalogueShared, listShared;
  std::thread a([&] { catalogueShared = catalogueStates(data, catalogue); });
  std::thread b([&] { listShared = listStates(data); });
  a.join();
  b.join();
  EXPECT_EQ(catalogueShared, catalogueAlone);
  EXPECT_EQ(listShared, listAlone);
}

}  // namespace
