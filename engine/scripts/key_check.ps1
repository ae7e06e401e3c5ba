$ErrorActionPreference = 'Stop'
try { [Net.ServicePointManager]::SecurityProtocol = [Net.SecurityProtocolType]::Tls12 } catch { }
$request = @{
    Uri = $env:TWK_BASE_URL + '/v1/models'
    Headers = @{ 'x-api-key' = $env:TWK_APIKEY }
    TimeoutSec = 15
    UseBasicParsing = $true
}
# From PowerShell 7.4 on, -TimeoutSec bounds only the connection.
if ((Get-Command Invoke-RestMethod).Parameters.ContainsKey('OperationTimeoutSeconds')) {
    $request['OperationTimeoutSeconds'] = 15
}
try {
    $reply = Invoke-RestMethod @request
} catch {
    $status = 0
    if ($null -ne $_.Exception.Response) { $status = [int]$_.Exception.Response.StatusCode }
    if ($status -eq 401 -or $status -eq 403) { exit 4 }
    exit 0
}
$ids = @($reply.data | ForEach-Object { [string]$_.id })
if (@($ids | Where-Object { $_ -like '*deepseek*' }).Count -gt 0) { exit 0 }
exit 3
