#pragma once

// Numbers the successive runs of one requester (a screen's search, say). Each new
// run supersedes every earlier one; a superseded run must write nothing.
#include <QtGlobal>
#include <atomic>
#include <memory>

class SearchTicket
{
public:
    SearchTicket() = default; // belongs to no generation and is never current

    quint64 number() const { return number_; }
    // True while no newer run has been started. Safe on any thread.
    bool isCurrent() const { return latest_ && latest_->load(std::memory_order_acquire) == number_; }

private:
    friend class SearchGeneration;
    SearchTicket(std::shared_ptr<const std::atomic<quint64>> latest, quint64 number)
        : latest_(std::move(latest)), number_(number)
    {
    }

    std::shared_ptr<const std::atomic<quint64>> latest_;
    quint64 number_ = 0;
};

class SearchGeneration
{
public:
    SearchGeneration() : latest_(std::make_shared<std::atomic<quint64>>(0)) {}

    // Starts a new run; every ticket handed out before is superseded from now on.
    SearchTicket next() { return SearchTicket(latest_, latest_->fetch_add(1, std::memory_order_acq_rel) + 1); }
    quint64 current() const { return latest_->load(std::memory_order_acquire); }

private:
    std::shared_ptr<std::atomic<quint64>> latest_;
};
