# Shared by the Claude Code write and clean-up scripts, which run it first.
$utf8 = New-Object System.Text.UTF8Encoding $false
Remove-TypeData System.Array -ErrorAction SilentlyContinue

function Read-JsonFile([string]$path) {
    $options = @{}
    # Keep ISO dates as text where ConvertFrom-Json would turn them into dates.
    if ((Get-Command ConvertFrom-Json).Parameters.ContainsKey('DateKind')) { $options['DateKind'] = 'String' }
    $text = [IO.File]::ReadAllText($path, $utf8)
    if ([string]::IsNullOrWhiteSpace($text)) { return $null }
    return ($text | ConvertFrom-Json @options)
}

function Write-JsonFile([string]$path, $document) {
    [IO.File]::WriteAllText($path, ($document | ConvertTo-Json -Depth 20), $utf8)
}

# Drops the stored API-key entries from Claude Code's state file; any error
# leaves the file as it was.
function Remove-StoredApiKeys {
    $statePath = [IO.Path]::Combine($env:USERPROFILE, '.claude.json')
    if (-not (Test-Path -LiteralPath $statePath -PathType Leaf)) { return }
    try {
        $state = Read-JsonFile $statePath
        if ($state -is [Management.Automation.PSCustomObject]) {
            $state.PSObject.Properties.Remove('primaryApiKey')
            $state.PSObject.Properties.Remove('customApiKeyResponses')
            Write-JsonFile $statePath $state
        }
    } catch { }
}

$settingsPath = [IO.Path]::Combine($env:USERPROFILE, '.claude', 'settings.json')
