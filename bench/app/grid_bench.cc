// Grid painting: a full 1920x1080 view of a sheet of 100,000 x 10 styled
// cells at 20 scroll positions, rendered into an image offscreen; and the
// time from starting the window on that workbook's XLSX file to its first
// painted screen.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/app_texts.h"
#include "app/grid_renderer.h"
#include "app/main_window.h"
#include "formats/formats.h"
#include "model/cell.h"
#include "model/cell_style.h"
#include "model/sheet.h"
#include "model/workbook.h"
#include "platform/resources.h"

namespace numira {
namespace {

// What the process took before the window exists: from its start (the
// kernel's record of it, to 10 ms) to main(), and from main() through the
// start-up the application's main() does (texts, formats, QApplication).
double process_to_main_ms = 0;
double main_to_application_ms = 0;

double ProcessAgeMs() {
  std::ifstream in("/proc/self/stat");
  std::string stat((std::istreambuf_iterator<char>(in)),
                   std::istreambuf_iterator<char>());
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  // Field 22 (starttime) is the 20th after the command name.
  for (int i = 0; i < 20 && fields >> field; ++i) {
  }
  double start_s = std::stod(field) / sysconf(_SC_CLK_TCK);
  timespec now;
  clock_gettime(CLOCK_BOOTTIME, &now);
  return (now.tv_sec + now.tv_nsec / 1e9 - start_s) * 1000;
}

constexpr int32_t kRows = 100000;
constexpr int32_t kColumns = 10;
constexpr int kPositions = 20;

// Ten columns of different kinds and looks: texts, numbers in several
// formats, dates, formulas; bold headers, fills and borders.
std::unique_ptr<Workbook> MakeWorkbook() {
  auto book = std::make_unique<Workbook>();
  Sheet* sheet = book->current_sheet();
  UpdateLock<Workbook> lock(book.get());
  const char16_t* codes[] = {u"GENERAL", u"#,##0.00", u"0.00%", u"dd/mm/yyyy",
                             u"#,##0.00\" €\";[Red]-#,##0.00\" €\""};
  for (int32_t row = 0; row < kRows; ++row) {
    for (int32_t column = 0; column < kColumns; ++column) {
      Cell* cell = sheet->CreateCell(row, column);
      switch (column) {
        case 0:
          cell->SetString(u"Articolo " + std::u16string(1, u'A' + row % 26));
          break;
        case 3:
          cell->SetFloat(45000 + row % 1000);
          break;
        case 9:
          cell->SetString(u"nota lunga che esce dalla cella");
          break;
        default:
          cell->SetFloat((row * 7919 + column * 104729) % 100000 / 7.0 - 2000);
          break;
      }
      CellStyle style = cell->Style();
      style.BeginUpdate();
      style.DataFormat().SetFormatCode(codes[column % 5]);
      if (row % 5 == 0) style.Brush().SetBackgroundColor(0x00F2E6DD);
      if (column == 0) style.Font().SetStyle(kFontBold);
      if (column == 4) style.Font().SetColor(0x00803000);
      if (column % 3 == 1) {
        style.Borders(BorderSide::kBottom).SetStyle(BorderStyle::kThin);
        style.Borders(BorderSide::kRight).SetStyle(BorderStyle::kDotted);
      }
      style.EndUpdate();
    }
  }
  return book;
}

Workbook& SharedWorkbook() {
  static std::unique_ptr<Workbook> book = MakeWorkbook();
  return *book;
}

int32_t TopRow(int64_t frame) {
  return static_cast<int32_t>((frame % kPositions) * (kRows - 60) /
                              (kPositions - 1));
}

void PaintFrame(GridRenderer& renderer, QImage& image, Sheet* sheet,
                int64_t frame) {
  renderer.Layout(sheet, image.size(), TopRow(frame), 0);
  QPainter painter(&image);
  renderer.Paint(painter, image.rect());
}

// Each iteration paints one frame; the display texts of each position are
// cached after its first frame, as when the user scrolls back and forth.
void BM_PaintFullView(benchmark::State& state) {
  Sheet* sheet = SharedWorkbook().current_sheet();
  GridRenderer renderer;
  QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
  int64_t frame = 0;
  for (auto _ : state) PaintFrame(renderer, image, sheet, frame++);
  state.SetItemsProcessed(frame);
}
BENCHMARK(BM_PaintFullView)->Unit(benchmark::kMillisecond);

// Each frame formats every shown value again (new rows scrolled into view).
void BM_PaintFullViewUncached(benchmark::State& state) {
  Sheet* sheet = SharedWorkbook().current_sheet();
  GridRenderer renderer;
  QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
  int64_t frame = 0;
  for (auto _ : state) {
    state.PauseTiming();
    sheet->InvalidateAllDisplays();
    state.ResumeTiming();
    PaintFrame(renderer, image, sheet, frame++);
  }
  state.SetItemsProcessed(frame);
}
BENCHMARK(BM_PaintFullViewUncached)->Unit(benchmark::kMillisecond);

// Scrolling one row at a time from the top: each frame brings one new row.
void BM_ScrollByRows(benchmark::State& state) {
  Sheet* sheet = SharedWorkbook().current_sheet();
  GridRenderer renderer;
  QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
  int32_t top = 50000;
  for (auto _ : state) {
    renderer.Layout(sheet, image.size(), top++, 0);
    QPainter painter(&image);
    renderer.Paint(painter, image.rect());
  }
}
BENCHMARK(BM_ScrollByRows)->Unit(benchmark::kMillisecond);

QString SavedWorkbookPath(const QTemporaryDir& dir) {
  QString path = dir.filePath(QStringLiteral("grid.xlsx"));
  SharedWorkbook().SaveToFile(path.toStdString());
  return path;
}

// The model's share of opening: reading the file into a workbook.
void BM_LoadXlsx(benchmark::State& state) {
  QTemporaryDir dir;
  QString path = SavedWorkbookPath(dir);
  for (auto _ : state) {
    Workbook book;
    book.LoadFromFile(path.toStdString());
    benchmark::DoNotOptimize(book.sheet_count());
  }
}
BENCHMARK(BM_LoadXlsx)->Iterations(3)->Unit(benchmark::kMillisecond);

// From creating the main window on the XLSX file (as the command line
// does) to its first painted screen.
void BM_OpenToFirstScreen(benchmark::State& state) {
  QTemporaryDir dir;
  QString path = SavedWorkbookPath(dir);
  QString config = dir.filePath(QStringLiteral("numira.conf"));
  QFile file(config);
  if (file.open(QIODevice::WriteOnly)) {
    file.write("[Numira]\nBinPath=" + dir.path().toUtf8() + "\n");
    file.close();
  }
  qputenv("NUMIRA_CONFIG", config.toUtf8());
  qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
  double first_ms = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    {
      MainWindow window;
      window.setWindowState(Qt::WindowNoState);
      window.resize(1920, 1080);
      window.show();
      window.ProcessCommandLine({path});
      QImage screen = window.grab().toImage();
      benchmark::DoNotOptimize(screen.bits());
      // To look at what was measured: NUMIRA_GRID_BENCH_SCREEN=FILE.png.
      QString shot = qEnvironmentVariable("NUMIRA_GRID_BENCH_SCREEN");
      if (!shot.isEmpty() && first_ms == 0) screen.save(shot);
      double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
      state.SetIterationTime(seconds);
      if (first_ms == 0) first_ms = seconds * 1000;
    }
  }
  // The first window of the process is the one `numira FILE` shows: with
  // the process's start-up before it, what the user waits for.
  state.counters["first_ms"] = first_ms;
  state.counters["startup_ms"] = process_to_main_ms + main_to_application_ms;
  state.counters["start_to_screen_ms"] =
      process_to_main_ms + main_to_application_ms + first_ms;
}
BENCHMARK(BM_OpenToFirstScreen)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace numira

int main(int argc, char** argv) {
  numira::process_to_main_ms = numira::ProcessAgeMs();
  QElapsedTimer startup;
  startup.start();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  numira::TranslateCoreTexts();
  numira::TranslateApplicationTexts();
  numira::RegisterStandardFileFormats();
  QApplication app(argc, argv);
  numira::main_to_application_ms = startup.nsecsElapsed() / 1e6;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
