-- Neovim's own LSP client against `hostgen lsp`, run headless by
-- tests/lsp_neovim_test.py: open the description in $DESCRIPTION, wait for
-- the diagnostics, apply the export-renumbering code action, save, and
-- write what happened to $REPORT, one line each.
local hostgen = os.getenv("HOSTGEN")
local file = os.getenv("DESCRIPTION")
local report = os.getenv("REPORT")
local lines = {}
local function say(text)
  table.insert(lines, text)
end

local function codes(buf)
  local out = {}
  for _, d in ipairs(vim.diagnostic.get(buf)) do
    local lsp = d.user_data and d.user_data.lsp or {}
    table.insert(out, lsp.code or d.code or "?")
  end
  return out
end

local ok, err = pcall(function()
  vim.cmd("edit " .. vim.fn.fnameescape(file))
  local buf = vim.api.nvim_get_current_buf()
  local config = {
    name = "hostgen",
    cmd = { hostgen, "lsp" },
    root_dir = vim.fn.fnamemodify(file, ":h"),
    init_options = { descriptions = { "*.json" } },
  }
  local client_id
  if vim.lsp.start then
    client_id = vim.lsp.start(config)
  else
    -- Neovim before 0.8: the same in two steps.
    client_id = vim.lsp.start_client(config)
    vim.lsp.buf_attach_client(buf, client_id)
  end
  if not vim.wait(30000, function() return #vim.diagnostic.get(buf) > 0 end, 50) then
    error("no diagnostics arrived")
  end
  local renumber_at
  for _, d in ipairs(vim.diagnostic.get(buf)) do
    local lsp = d.user_data and d.user_data.lsp or {}
    local code = lsp.code or d.code
    say(string.format("diagnostic %d:%d %s %s", d.lnum + 1, d.col + 1, code,
                      vim.split(d.message, "\n")[1]))
    if code == "export-name" and not renumber_at then
      -- The diagnostic's range as the server sent it (the fixture is ASCII,
      -- so Neovim's byte columns are its UTF-16 ones).
      renumber_at = lsp.range or {
        start = { line = d.lnum, character = d.col },
        ["end"] = { line = d.end_lnum or d.lnum, character = d.end_col or d.col },
      }
    end
  end
  if not renumber_at then error("no export-name diagnostic") end
  local params = {
    textDocument = vim.lsp.util.make_text_document_params(buf),
    range = renumber_at,
    context = { diagnostics = {} },
  }
  local responses = vim.lsp.buf_request_sync(buf, "textDocument/codeAction", params, 30000)
  local applied = false
  for _, response in pairs(responses or {}) do
    for _, action in ipairs(response.result or {}) do
      say("action " .. action.title)
      if not applied and action.title:match("^Renumber") then
        vim.lsp.util.apply_workspace_edit(action.edit, "utf-16")
        applied = true
      end
    end
  end
  if not applied then error("no renumbering action") end
  vim.cmd("write")
  -- The change reaches the server, which publishes again.
  local cleared = vim.wait(30000, function()
    return not vim.tbl_contains(codes(buf), "export-name")
  end, 50)
  say("cleared " .. tostring(cleared))
  vim.lsp.stop_client(client_id)
  vim.wait(10000, function() return vim.lsp.client_is_stopped(client_id) end, 50)
  say("stopped " .. tostring(vim.lsp.client_is_stopped(client_id)))
end)
if not ok then
  say("error " .. tostring(err))
end
vim.fn.writefile(lines, report)
vim.cmd(ok and "qa!" or "cquit!")
