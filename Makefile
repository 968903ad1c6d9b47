# Everything a fresh Debian 12 machine needs goes through these targets.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: deps ui build run test test-unit test-ui test-e2e test-windows bench clean format lint

deps:
	@bash scripts/install-deps.sh

ui: deps
	cd ui && npm run build

build: ui
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j$(JOBS)

run: build
	./$(BUILD_DIR)/kiv

test: build
	$(MAKE) --no-print-directory test-unit test-ui test-e2e test-windows

test-unit:
	bash tests/with-session.sh ctest --test-dir $(BUILD_DIR) --output-on-failure -j$(JOBS)

test-ui:
	cd ui && npm run lint && npm run typecheck && npm test

test-e2e:
	bash tests/e2e/run.sh $(BUILD_DIR)

test-windows: deps
	bash tests/windows/run.sh

bench: build
	bash bench/run.sh $(BUILD_DIR)

format:
	find src tests bench manifest -name '*.cpp' -o -name '*.hpp' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR) dist
