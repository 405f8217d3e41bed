# launch and memory benchmarks
