#pragma once

/** Programs whose benchmarks need the GUI framework say GUI_MAIN and define this: the shared main
    calls it after the last run, while the framework still runs, to let go of the players, screens
    and libraries the benchmarks kept between runs. */
void releaseBenchmarkFixtures();
